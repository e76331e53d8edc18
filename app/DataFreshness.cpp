#include "app/DataFreshness.h"

#include "protocol/ReadoutTable.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <limits>
#include <memory>

namespace {

DataFreshness::Clock steadyClock()
{
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    return [timer] { return static_cast<std::int64_t>(timer->elapsed()); };
}

} // namespace

DataFreshness::DataFreshness(QObject* parent)
    : QObject(parent)
    , clock_(steadyClock())
{
    lastByteMs_ = clock_();
    // Not a steady tick: update() wakes it only for the next moment the state
    // can change, so a live stream (or none) costs no wake-ups in between.
    tick_.setSingleShot(true);
    connect(&tick_, &QTimer::timeout, this, &DataFreshness::update);
    update();
}

void DataFreshness::setClock(Clock clock)
{
    clock_ = std::move(clock);
    lastByteMs_ = clock_();
    restartReadouts(false);
    update();
}

void DataFreshness::consume(QByteArrayView chunk, std::int64_t /*timeMs*/)
{
    if (chunk.isEmpty())
        return;
    lastByteMs_ = clock_();
    byteSinceOpen_ = true;
    // Cheap while live: only a change of state does any work.
    if (stale_ || !silenceText_.isEmpty())
        update();
}

void DataFreshness::reading(const Reading& reading)
{
    ReadoutTimes& times = readouts_[readoutIndex(reading.readout)];
    const std::int64_t now = clock_();
    if (times.lastMs >= 0) {
        if (times.intervals.size() == kIntervalsKept)
            times.intervals.erase(times.intervals.begin());
        times.intervals.push_back(now - times.lastMs);
    }
    times.lastMs = now;
    if (readoutStale_[readoutIndex(reading.readout)])
        update();
}

void DataFreshness::restartReadouts(bool newSource)
{
    const std::int64_t now = clock_();
    for (ReadoutTimes& times : readouts_) {
        if (newSource)
            times = ReadoutTimes{};
        else if (times.lastMs >= 0)
            times.lastMs = now;
    }
}

void DataFreshness::setPortOpen(bool open)
{
    if (open) {
        lastByteMs_ = clock_();
        byteSinceOpen_ = false;
        restartReadouts(false);
    }
    portOpen_ = open;
    update();
}

void DataFreshness::setReplaying(bool replaying)
{
    lastByteMs_ = clock_();
    if (replaying)
        byteSinceOpen_ = false;
    // A replay is a source of its own, and so is the port after it.
    restartReadouts(true);
    replaying_ = replaying;
    paused_ = false;
    update();
}

void DataFreshness::setReplayPaused(bool paused)
{
    paused_ = paused && replaying_;
    lastByteMs_ = clock_();
    restartReadouts(false);
    update();
}

std::int64_t DataFreshness::readoutSilenceLimitMs(const ReadoutTimes& times) const
{
    std::int64_t usual = 0;
    if (!times.intervals.empty()) {
        std::vector<std::int64_t> sorted = times.intervals;
        const auto middle = sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2);
        std::nth_element(sorted.begin(), middle, sorted.end());
        usual = *middle;
    }
    return std::max<std::int64_t>(3 * usual, kReadoutLeastSilenceMs);
}

void DataFreshness::update()
{
    const std::int64_t now = clock_();
    // Nothing comes from a paused replay, and nothing is missing.
    const std::int64_t silentMs = paused_ ? 0 : now - lastByteMs_;
    const bool stale = !(portOpen_ || replaying_) || !byteSinceOpen_ || silentMs >= kSilenceMs;
    const QString text = silentMs >= kSilenceMs
        ? QCoreApplication::translate("DataFreshness", "no data for %1 s").arg(silentMs / 1000)
        : QString();
    // Bytes arriving only push the silence back, so the timer is not touched
    // for them: it finds out when it fires, and waits for the rest.
    std::int64_t untilChange = silentMs < kSilenceMs ? kSilenceMs - silentMs : 1000 - silentMs % 1000;

    // One readout alone, while the rest keep coming (when nothing comes, all are stale).
    std::array<bool, kReadoutCount> readoutStale{};
    for (std::size_t i = 0; i < readouts_.size(); ++i) {
        const ReadoutTimes& times = readouts_[i];
        if (paused_ || times.lastMs < 0 || kReadoutTable[i].kind != ReadoutKind::Number)
            continue;
        const std::int64_t left = times.lastMs + readoutSilenceLimitMs(times) - now;
        if (left <= 0)
            readoutStale[i] = !stale;
        else
            untilChange = std::min(untilChange, left);
    }

    if (paused_)
        tick_.stop();
    else
        tick_.start(static_cast<int>(std::clamp<std::int64_t>(untilChange, 1, std::numeric_limits<int>::max())));
    if (stale == stale_ && text == silenceText_ && readoutStale == readoutStale_)
        return;
    stale_ = stale;
    silenceText_ = text;
    readoutStale_ = readoutStale;
    emit changed();
}
