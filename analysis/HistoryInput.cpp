#include "analysis/HistoryInput.h"

#include "analysis/RunCollector.h"

namespace analysis {

RunInput runInputFromHistory(const ReadingHistory& history, std::int64_t fromMs, std::int64_t toMs)
{
    RunCollector collector;
    if (history.isEmpty())
        return collector.take();
    const std::int64_t from = history.offsetOf(fromMs);
    const std::int64_t to = history.offsetOf(toMs);
    // The rate in force at the start comes from the commands before it.
    for (const ReadingHistory::Command& c : history.commands()) {
        if (c.timeMs > toMs)
            break;
        collector.commandSent(c.bytes, c.timeMs);
    }
    const ReadingHistory::WaveSeries& wave = history.waveformSeries();
    for (std::size_t i = wave.lowerBound(from); i < wave.size() && wave.time(i) <= to; ++i)
        collector.waveform({wave.value(i), history.timeOf(wave, i)});
    for (int r = 0; r < kReadoutCount; ++r) {
        const Readout readout = static_cast<Readout>(r);
        const ReadingHistory::ValueSeries& values = history.values(readout);
        for (std::size_t i = values.lowerBound(from); i < values.size() && values.time(i) <= to; ++i)
            collector.reading({readout, values.value(i), history.timeOf(values, i)});
    }
    for (const ReadingHistory::Marker& m : history.markers()) {
        if (m.timeMs >= fromMs && m.timeMs <= toMs)
            collector.markerSet(m.text, m.timeMs);
    }
    return collector.take();
}

} // namespace analysis
