#include "record/ReplaySource.h"

#include "record/CapturePlayback.h"
#include "telemetry/ChunkPipeline.h"

#include <algorithm>

ReplaySource::ReplaySource(ChunkPipeline& pipeline, QObject* parent)
    : QObject(parent)
    , pipeline_(pipeline)
{
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &ReplaySource::tick);
}

QString ReplaySource::open(const QString& path)
{
    stop();
    file_.close();
    file_.setFileName(path);
    if (!file_.open(QIODevice::ReadOnly))
        return tr("cannot open %1: %2").arg(path, file_.errorString());
    reader_ = std::make_unique<CaptureReader>(file_);
    if (!reader_->readHeader())
        return tr("%1: %2").arg(path, reader_->problem()->reason);
    return {};
}

void ReplaySource::setSpeed(int speed)
{
    clockBaseMs_ = positionMs();
    speed_ = speed;
    behindSince_.invalidate();
    if (clock_.isValid())
        clock_.restart();
    if (timer_.isActive())
        scheduleNext();
}

bool ReplaySource::isBehind() const
{
    return behindSince_.isValid() && behindSince_.elapsed() < kBehindShownMs;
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
    behindSince_.invalidate();
    clockBaseMs_ = 0;
    clock_.start();
    pipeline_.restart();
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
    havePending_ = reader_->next(pending_); // its bytes stay valid until the next read
    return havePending_;
}

void ReplaySource::play(const capture::Record& record)
{
    playRecord(pipeline_, record);
    if (record.direction == capture::Direction::In)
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
    QElapsedTimer turn;
    turn.start();
    const bool fast = speed_ == kAsFastAsPossible;
    while (havePending_) {
        if (!fast && pending_.timeMs > positionMs())
            break; // not due yet
        if (turn.elapsed() >= kTurnMs) {
            if (!fast) {
                // More is due than a turn could play: go on from what was
                // played, as fast as the machine goes.
                behindSince_.start();
                clockBaseMs_ = lastPlayedMs_;
                clock_.restart();
            }
            timer_.start(0);
            return;
        }
        play(pending_);
        if (fast)
            clockBaseMs_ = pending_.timeMs;
        readNext();
    }
    if (havePending_) {
        scheduleNext();
        return;
    }
    pipeline_.finish(lastPlayedMs_);
    clockBaseMs_ = lastPlayedMs_;
    clock_.invalidate();
    finished_ = true;
    behindSince_.invalidate();
    emit finished();
}
