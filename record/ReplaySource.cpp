#include "record/ReplaySource.h"

#include "record/CaptureFile.h"

#include <QLocale>

#include <algorithm>

ReplaySource::ReplaySource(TelemetrySink& sink, QObject* parent)
    : QObject(parent)
    , decoder_(sink, QLocale())
{
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &ReplaySource::tick);
}

QString ReplaySource::open(const QString& path)
{
    stop();
    file_.close();
    if (const QString why = openCaptureFile(file_, path); !why.isEmpty())
        return tr("cannot open %1: %2").arg(path, why);
    reader_ = std::make_unique<CaptureReader>(file_);
    if (!reader_->readHeader())
        return tr("%1: %2").arg(path, reader_->problem()->reason);
    return {};
}

void ReplaySource::setSpeed(int speed)
{
    clockBaseMs_ = positionMs();
    speed_ = speed;
    if (clock_.isValid())
        clock_.restart();
    if (timer_.isActive())
        scheduleNext();
}

qint64 ReplaySource::positionMs() const
{
    if (!clock_.isValid())
        return clockBaseMs_;
    if (speed_ == kAsFastAsPossible)
        return havePending_ ? pending_.timeMs : clockBaseMs_;
    return clockBaseMs_ + clock_.elapsed() * speed_;
}

void ReplaySource::start()
{
    if (!reader_)
        return;
    finished_ = false;
    clockBaseMs_ = 0;
    clock_.start();
    if (!readNext()) {
        finished_ = true;
        emit finished();
        return;
    }
    // A recording starts at its own time 0 even if the first byte came later.
    scheduleNext();
}

void ReplaySource::stop()
{
    timer_.stop();
    clock_.invalidate();
}

bool ReplaySource::readNext()
{
    capture::Record record;
    while (reader_->next(record)) {
        if (record.direction == capture::Direction::In) {
            pending_ = record; // its bytes stay valid until the next read
            havePending_ = true;
            return true;
        }
    }
    havePending_ = false;
    return false;
}

void ReplaySource::play(const capture::Record& record)
{
    decoder_.feed(record.bytes);
    bytesPlayed_ += record.bytes.size();
    lastPlayedMs_ = record.timeMs;
}

void ReplaySource::scheduleNext()
{
    if (!havePending_)
        return;
    if (speed_ == kAsFastAsPossible) {
        timer_.start(0);
        return;
    }
    const qint64 ahead = pending_.timeMs - positionMs();
    timer_.start(static_cast<int>(std::clamp<qint64>((ahead + speed_ - 1) / speed_, 0, 60'000)));
}

void ReplaySource::tick()
{
    QElapsedTimer batch;
    batch.start();
    const bool fast = speed_ == kAsFastAsPossible;
    while (havePending_) {
        if (fast ? batch.elapsed() >= kBatchMs : pending_.timeMs > positionMs())
            break;
        play(pending_);
        if (fast)
            clockBaseMs_ = pending_.timeMs;
        readNext();
    }
    if (havePending_) {
        scheduleNext();
        return;
    }
    clockBaseMs_ = lastPlayedMs_;
    clock_.invalidate();
    finished_ = true;
    emit finished();
}
