#include "record/ReplaySource.h"

#include "record/CaptureFile.h"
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
    connect(&length_, &CaptureLength::known, this, &ReplaySource::stateChanged);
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
    path_ = path;
    length_.start(path);
    return {};
}

qint64 ReplaySource::lengthMs() const
{
    if (length_.isKnown())
        return length_.lengthMs();
    // A replay that ended before the scan knows it all the same.
    return finished_ ? lastPlayedMs_ : -1;
}

void ReplaySource::setSpeed(int speed)
{
    clockBaseMs_ = positionMs();
    speed_ = speed;
    behindSince_.invalidate();
    if (clock_.isValid())
        clock_.restart();
    if (timer_.isActive() && !isSeeking())
        scheduleNext();
}

bool ReplaySource::isBehind() const
{
    return behindSince_.isValid() && behindSince_.elapsed() < kBehindShownMs;
}

qint64 ReplaySource::positionMs() const
{
    if (isSeeking())
        return lastPlayedMs_;
    if (!clock_.isValid())
        return clockBaseMs_;
    if (speed_ == kAsFastAsPossible)
        return havePending_ ? pending_.timeMs : clockBaseMs_;
    return clockBaseMs_ + clock_.elapsed() * speed_;
}

bool ReplaySource::rewind()
{
    timer_.stop();
    file_.seek(0);
    reader_ = std::make_unique<CaptureReader>(file_);
    finished_ = false;
    behindSince_.invalidate();
    clockBaseMs_ = 0;
    lastPlayedMs_ = 0;
    bytesPlayed_ = 0;
    pipeline_.restart();
    return reader_->readHeader() && readNext();
}

void ReplaySource::start()
{
    if (!reader_)
        return;
    paused_ = false;
    seekToMs_ = -1;
    if (!rewind()) {
        finished_ = true;
        emit finished();
        return;
    }
    // A recording starts at its own time 0 even if the first byte came later.
    clock_.start();
    scheduleNext();
}

void ReplaySource::stop()
{
    timer_.stop();
    clock_.invalidate();
    seekToMs_ = -1;
}

void ReplaySource::pause()
{
    if (paused_ || !reader_)
        return;
    clockBaseMs_ = positionMs();
    paused_ = true;
    // A seek goes on to its position and stops there.
    if (!isSeeking()) {
        timer_.stop();
        clock_.invalidate();
    }
    emit stateChanged();
}

void ReplaySource::resume()
{
    if (!paused_)
        return;
    paused_ = false;
    if (!isSeeking() && !finished_) {
        clock_.start();
        scheduleNext();
    }
    emit stateChanged();
}

void ReplaySource::seek(qint64 ms)
{
    if (!reader_)
        return;
    ms = std::max<qint64>(0, ms);
    // What was played up to lastPlayedMs_ is shown already; records of that
    // very time may still wait, so from there on forward is enough.
    if (ms < lastPlayedMs_) {
        seekToMs_ = -1;
        const bool any = rewind();
        emit restarted();
        if (!any) {
            finished_ = true;
            emit finished();
            return;
        }
    } else if (finished_) {
        return; // nothing is left to play
    }
    seekToMs_ = ms;
    behindSince_.invalidate();
    timer_.start(0);
    emit stateChanged();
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
    const bool seeking = isSeeking();
    const bool fast = seeking || speed_ == kAsFastAsPossible;
    while (havePending_) {
        if (paused_ && !seeking)
            return; // paused by a consumer of the record just played
        if (seeking && pending_.timeMs > seekToMs_)
            break; // the seek has arrived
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
        if (fast && !seeking)
            clockBaseMs_ = pending_.timeMs;
        readNext();
    }
    if (!havePending_) {
        finish();
        return;
    }
    if (seeking) {
        endSeek();
        return;
    }
    scheduleNext();
}

void ReplaySource::endSeek()
{
    clockBaseMs_ = seekToMs_;
    seekToMs_ = -1;
    if (paused_) {
        clock_.invalidate();
    } else {
        clock_.start();
        scheduleNext();
    }
    emit stateChanged();
}

void ReplaySource::finish()
{
    pipeline_.finish(lastPlayedMs_);
    clockBaseMs_ = lastPlayedMs_;
    clock_.invalidate();
    finished_ = true;
    seekToMs_ = -1;
    behindSince_.invalidate();
    emit finished();
}
