/*
 * Gathers every kept value of the trend readouts whose offset falls in the asked stretch, and the
 * waveform's values too when asked, into one list. The list is sorted by offset and written as CSV
 * rows to the device. Rows are built in a text buffer that is written out whenever it passes 1
 * MiB, and once more at the end, so a failed write ends the export early and returns false.
 */
#include "analysis/VisibleDataCsv.h"

#include "analysis/ElapsedText.h"
#include "analysis/TrendReadouts.h"

#include <QIODevice>

#include <algorithm>
#include <vector>

namespace {

struct Row {
    std::int64_t offsetMs;
    int series; // kTrendReadouts' index; the waveform after them
    std::int32_t value;
};

QByteArray utf8(std::string_view s)
{
    return QByteArray(s.data(), qsizetype(s.size()));
}

} // namespace

bool writeVisibleDataCsv(const ReadingHistory& history, std::int64_t fromMs, std::int64_t toMs, bool withWaveform,
                         QIODevice& out)
{
    // Both ends become offsets from the run's first reading, since the series are searched and
    // stored on that clock.
    const std::int64_t from = history.offsetOf(fromMs);
    const std::int64_t to = history.offsetOf(toMs);
    std::vector<Row> rows;
    const auto collect = [&](const auto& series, int index) {
        const std::size_t end = series.upperBound(to);
        for (std::size_t i = series.lowerBound(from); i < end; ++i)
            rows.push_back({std::int64_t(series.time(i)), index, std::int32_t(series.value(i))});
    };
    const int waveIndex = int(kTrendReadouts.size());
    for (std::size_t i = 0; i < kTrendReadouts.size(); ++i)
        collect(history.values(kTrendReadouts[i].readout), int(i));
    if (withWaveform)
        collect(history.waveformSeries(), waveIndex);
    // The sort is stable, so values at the same offset keep the readouts' table order, with the
    // waveform last.
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.offsetMs < b.offsetMs; });

    QByteArray text = "elapsed,seconds,series,value,unit\r\n";
    const auto flush = [&] {
        const bool ok = out.write(text) == text.size();
        text.clear();
        return ok;
    };
    for (const Row& r : rows) {
        const std::int64_t ms = r.offsetMs; // offsets count from the first reading
        const bool wave = r.series == waveIndex;
        const Readout readout = wave ? Readout::Etco2 : kTrendReadouts[std::size_t(r.series)].readout;
        // The waveform is written as the Etco2 readout is shown, in tenths and with its unit, so a
        // stored 53 prints as 5.3.
        const bool tenths = wave || readoutInTenths(readout);
        text += elapsedText(ms).toLatin1() + ',' + QByteArray::number(double(ms) / 1000.0, 'f', 3) + ','
            + (wave ? utf8(kWaveformInfo.name) : utf8(kTrendReadouts[std::size_t(r.series)].key)) + ','
            + (tenths ? QByteArray::number(r.value / 10.0, 'f', 1) : QByteArray::number(r.value)) + ','
            + utf8(wave ? readoutInfo(Readout::Etco2).shownUnit : kTrendReadouts[std::size_t(r.series)].unit) + "\r\n";
        if (text.size() > (1 << 20) && !flush())
            return false;
    }
    return flush();
}
