/*
 * Measures a capture's length by reading its records to the end or to damage, keeping the last
 * record's time. start() reads the header and lets a zero-delay single-shot timer call slice().
 * slice() reads for about kTurnMs and rearms itself until readOn() reports the end. of() runs the
 * same scan synchronously.
 */
#include "record/CaptureLength.h"

#include "record/CaptureFile.h"
#include "record/CaptureReader.h"

namespace {

// Records read between two looks at the clock.
constexpr int kRecordsPerLook = 4096;

} // namespace

CaptureLength::CaptureLength(QObject* parent)
    : QObject(parent)
{
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &CaptureLength::slice);
}

CaptureLength::~CaptureLength() = default;

void CaptureLength::start(const QString& path)
{
    // Abandons a scan still running, so only the latest path is reported.
    timer_.stop();
    reader_.reset();
    file_.close();
    lengthMs_ = 0;
    known_ = false;
    if (openCaptureFile(file_, path).isEmpty()) {
        reader_ = std::make_unique<CaptureReader>(file_);
        if (reader_->readHeader()) {
            timer_.start(0);
            return;
        }
    }
    // Not a capture: nothing plays, so it lasts nothing. Told from the event
    // loop, as a scan's end always is.
    reader_.reset();
    file_.close();
    // Queued so known arrives after start() returns, as it does for a real scan.
    QMetaObject::invokeMethod(
        this,
        [this] {
            known_ = true;
            emit known(lengthMs_);
        },
        Qt::QueuedConnection);
}

bool CaptureLength::readOn(int budgetMs)
{
    QElapsedTimer turn;
    turn.start();
    capture::Record record;
    for (;;) {
        // The clock is checked once per 4096 records, so a slice can run a little past its budget.
        // A negative budget never stops.
        for (int i = 0; i < kRecordsPerLook; ++i) {
            if (!reader_->next(record))
                return true;
            // The reader refuses times that go back, so the last time read is the length. Damage
            // ends the loop like the end of the file does.
            lengthMs_ = record.timeMs;
        }
        if (budgetMs >= 0 && turn.elapsed() >= budgetMs)
            return false;
    }
}

void CaptureLength::slice()
{
    // Rearms with delay 0, so the event loop handles other events between slices.
    if (!readOn(kTurnMs)) {
        timer_.start(0);
        return;
    }
    // Released before known is emitted, so the file is already closed when listeners hear the
    // length.
    reader_.reset();
    file_.close();
    known_ = true;
    emit known(lengthMs_);
}

qint64 CaptureLength::of(const QString& path)
{
    // A local object: no timer runs, and readOn(-1) reads to the end in one call.
    CaptureLength scan;
    if (!openCaptureFile(scan.file_, path).isEmpty())
        return -1;
    scan.reader_ = std::make_unique<CaptureReader>(scan.file_);
    if (!scan.reader_->readHeader())
        return -1;
    scan.readOn(-1);
    return scan.lengthMs_;
}
