/*
 * Copies a stretch of a reading history into the analysis's RunInput by feeding its raw commands,
 * waveform samples, readout values and markers through a RunCollector, in that order. Source times
 * are turned into offsets with offsetOf to find each series' index range, and every sample carries
 * its time through timeOf. The overload that takes the history itself makes a snapshot and copies
 * from that.
 */
#include "analysis/HistoryInput.h"

#include "analysis/RunCollector.h"
#include "analysis/WorkCheckpoint.h"

#include <algorithm>
#include <utility>

namespace analysis {

namespace {

// The indices of `series` from `from` to `to` (offsets), as [first, end).
template <typename S>
std::pair<std::size_t, std::size_t> indicesIn(const S& series, std::int64_t from, std::int64_t to)
{
    const std::size_t first = series.lowerBound(from);
    // The end never falls before the first index, so a range whose end lies before its start
    // copies nothing.
    return {first, std::max(first, series.upperBound(to))};
}

} // namespace

RunInput runInputFromHistory(const ReadingHistory::Snapshot& history, std::int64_t fromMs, std::int64_t toMs)
{
    RunCollector collector;
    if (history.isEmpty())
        return collector.take();
    const std::int64_t from = history.offsetOf(fromMs);
    const std::int64_t to = history.offsetOf(toMs);
    // The rate in force at the start comes from the commands before it.
    for (const ReadingHistory::Command& c : history.commands) {
        // The loop stops at the first command after toMs, so it relies on commands being kept in
        // time order.
        if (c.timeMs > toMs)
            break;
        collector.commandSent(c.bytes, c.timeMs);
    }
    // Checkpoints count the samples copied of all there are to copy.
    const auto [waveFirst, waveEnd] = indicesIn(history.wave, from, to);
    std::size_t total = waveEnd - waveFirst;
    for (const ReadingHistory::ValueSeries::Frozen& values : history.values) {
        const auto [first, end] = indicesIn(values, from, to);
        total += end - first;
    }
    std::size_t done = 0;
    for (std::size_t i = waveFirst; i < waveEnd; ++i, ++done) {
        // The running count spans all series, so progress goes once from 0 to total over the
        // waveform and then every readout.
        checkpointEvery(done, total);
        collector.waveform({history.wave.value(i), history.timeOf(history.wave, i)});
    }
    for (int r = 0; r < kReadoutCount; ++r) {
        const Readout readout = static_cast<Readout>(r);
        const ReadingHistory::ValueSeries::Frozen& values = history.values[std::size_t(r)];
        const auto [first, end] = indicesIn(values, from, to);
        for (std::size_t i = first; i < end; ++i, ++done) {
            checkpointEvery(done, total);
            collector.reading({readout, values.value(i), history.timeOf(values, i)});
        }
    }
    for (const ReadingHistory::Marker& m : history.markers) {
        // Markers are taken with both ends of the range included.
        if (m.timeMs >= fromMs && m.timeMs <= toMs)
            collector.markerSet(m.text, m.timeMs);
    }
    // A final checkpoint marks the copy complete, even when there was nothing to copy.
    checkpoint(total, total);
    return collector.take();
}

RunInput runInputFromHistory(const ReadingHistory& history, std::int64_t fromMs, std::int64_t toMs)
{
    return runInputFromHistory(history.snapshot(), fromMs, toMs);
}

} // namespace analysis
