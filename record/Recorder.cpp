#include "record/Recorder.h"

#include "protocol/WireFormat.h"
#include "record/NoReplaceFile.h"
#include "telemetry/Decoder.h"

#include <QDateTime>

#include <algorithm>

Recorder::Recorder(QObject* parent)
    : QObject(parent)
{
    flushTimer_.setInterval(BufferedFile::kFlushIntervalMs);
    connect(&flushTimer_, &QTimer::timeout, this, &Recorder::flush);
}

Recorder::~Recorder()
{
    stop();
}

QStringList Recorder::existingFiles(const QString& base)
{
    QStringList found;
    for (const QString& path : {capturePath(base), csvPath(base)}) {
        if (nameTaken(path)) // a link counts, even one whose target is gone
            found << path;
    }
    return found;
}

QString Recorder::refusalToReplace(const QStringList& existing)
{
    return existing.size() == 1
        ? tr("%1 exists already; a recording never replaces a file").arg(existing.first())
        : tr("%1 exist already; a recording never replaces a file").arg(existing.join(tr(" and ")));
}

QString Recorder::start(const QString& base, const Source& source, BufferedFile::Creation creation)
{
    stop();
    if (creation == BufferedFile::Creation::NewOnly) {
        if (const QStringList existing = existingFiles(base); !existing.isEmpty())
            return refusalToReplace(existing);
    }
    auto capture = std::make_unique<BufferedFile>();
    auto csv = std::make_unique<BufferedFile>();
    if (!capture->open(capturePath(base), creation))
        return capture->error();
    if (!csv->open(csvPath(base), creation)) {
        capture->close();
        QFile::remove(capturePath(base)); // made just now, empty
        return csv->error();
    }

    capture::Header header;
    header.startWallMs = QDateTime::currentMSecsSinceEpoch();
    header.port = source.port;
    header.device = source.device;
    header.programVersion = source.programVersion;
    capture::appendHeader(capture->buffer(), header);
    csv->append(CsvRecorder::headerRow());
    // The header is on disk before the first byte arrives.
    if (!capture->flushAndWait() || !csv->flushAndWait()) {
        const QString reason = capture->failed() ? capture->error() : csv->error();
        capture->close();
        csv->close();
        return reason;
    }

    base_ = base;
    capture_ = std::move(capture);
    csv_ = std::move(csv);
    rows_ = std::make_unique<CsvRecorder>(header.startWallMs, source.clockAtStartMs);
    originMs_ = source.clockAtStartMs;
    lastRecordMs_ = originMs_;
    timeBaseMs_ = 0;
    waitingForHeader_ = decoder_ && !decoder_->isFresh();
    headersAtStart_ = decoder_ ? decoder_->headersSeen() : 0;
    clock_.start();
    sinceSync_.start();
    flushTimer_.start();
    return {};
}

void Recorder::stop()
{
    if (!capture_)
        return;
    flushTimer_.stop();
    rows_->finish(lastRecordMs_);
    csv_->append(rows_->out());
    rows_->out().resize(0); // keeps its memory for the next hand-off
    const bool ok = capture_->close() & csv_->close();
    const QString reason = capture_->failed() ? capture_->error() : csv_->error();
    capture_.reset();
    csv_.reset();
    rows_.reset();
    clock_.invalidate();
    if (!ok)
        emit failed(reason);
    emit stopped();
}

void Recorder::abandon(const QString& reason)
{
    flushTimer_.stop();
    // What was written stays as it is; nothing more goes to either file,
    // and nothing waits for a disk that may be what failed.
    capture_->discard();
    csv_->discard();
    capture_.reset();
    csv_.reset();
    rows_.reset();
    clock_.invalidate();
    emit failed(reason);
    emit stopped();
}

void Recorder::consume(QByteArrayView chunk, std::int64_t timeMs)
{
    if (!capture_)
        return;
    if (waitingForHeader_) {
        const auto header = std::find_if(chunk.begin(), chunk.end(),
                                         [](char c) { return wire::isHeader(static_cast<std::uint8_t>(c)); });
        if (header == chunk.end())
            return;
        chunk = chunk.sliced(header - chunk.begin());
        waitingForHeader_ = false;
    }
    addRecord(capture::Direction::In, chunk, timeMs);
}

bool Recorder::rowsWanted() const
{
    // The decoder hands a chunk's readings on before the chunk reaches this
    // recorder: until the first header of the recording has been decoded,
    // they come from bytes the capture does not hold.
    return rows_ && (!waitingForHeader_ || (decoder_ && decoder_->headersSeen() > headersAtStart_));
}

void Recorder::reading(const Reading& reading)
{
    if (rowsWanted())
        rows_->reading(reading);
}

void Recorder::waveform(const WaveformSample& sample)
{
    if (rowsWanted())
        rows_->waveform(sample);
}

void Recorder::textChanged(Readout readout, const QString& text, std::int64_t timeMs)
{
    if (rowsWanted())
        rows_->textChanged(readout, text, timeMs);
}

void Recorder::textCompleted(Readout readout, const QString& text, std::int64_t timeMs)
{
    if (rowsWanted())
        rows_->textCompleted(readout, text, timeMs);
}

void Recorder::commandSent(const QByteArray& command, std::int64_t timeMs)
{
    if (!capture_)
        return;
    addRecord(capture::Direction::Out, command, timeMs);
    rows_->commandSent(command, timeMs);
    handOnRows();
}

void Recorder::markerSet(const QString& text, std::int64_t timeMs)
{
    if (!capture_)
        return;
    // The capture's record and the CSV's row hold the same text, so the CSV
    // stays what an export of the capture gives.
    const QByteArray bytes = capture::markerBytes(text);
    lastRecordMs_ = std::max(lastRecordMs_, timeMs);
    capture::appendRecord(capture_->buffer(), capture::Direction::Marker, recordTime(), bytes);
    rows_->markerSet(capture::markerText(bytes), timeMs);
    handOnRows();
}

void Recorder::addRecord(capture::Direction direction, QByteArrayView bytes, std::int64_t timeMs)
{
    // Times never run backwards in a capture, whatever the clock did.
    lastRecordMs_ = std::max(lastRecordMs_, timeMs);
    const std::uint32_t time = recordTime();
    while (!bytes.isEmpty()) {
        const QByteArrayView part = bytes.first(std::min<qsizetype>(bytes.size(), capture::kMaxRecordBytes));
        bytes = bytes.sliced(part.size());
        capture::appendRecord(capture_->buffer(), direction, time, part);
    }
    handOnRows();
}

std::uint32_t Recorder::recordTime()
{
    // A recording of more than 49.7 days: the times go on from a new base.
    const std::int64_t sinceStart = lastRecordMs_ - originMs_;
    if (sinceStart - timeBaseMs_ > capture::kMaxRecordTimeMs) {
        timeBaseMs_ = sinceStart;
        capture::appendTimeBase(capture_->buffer(), static_cast<std::uint64_t>(timeBaseMs_));
    }
    return static_cast<std::uint32_t>(sinceStart - timeBaseMs_);
}

void Recorder::handOnRows()
{
    csv_->append(rows_->out());
    rows_->out().resize(0); // keeps its memory for the next hand-off
    if (capture_->full() || csv_->full())
        flush();
}

bool Recorder::flushAndWait()
{
    if (!capture_)
        return false;
    if (!capture_->flushAndWait() || !csv_->flushAndWait()) {
        abandon(capture_->failed() ? capture_->error() : csv_->error());
        return false;
    }
    return true;
}

void Recorder::flush()
{
    if (!capture_)
        return;
    if (!capture_->flush() || !csv_->flush()) {
        abandon(capture_->failed() ? capture_->error() : csv_->error());
        return;
    }
    if (sinceSync_.elapsed() >= kSyncIntervalMs) {
        sinceSync_.restart();
        if (!capture_->syncToDisk() || !csv_->syncToDisk())
            abandon(capture_->failed() ? capture_->error() : csv_->error());
    }
}
