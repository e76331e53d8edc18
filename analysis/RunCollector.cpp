/*
 * Turns the reading pipeline's callbacks into an analysis::RunInput. Readings go to the
 * per-readout series, waveform samples to arrival times and mmHg, rate commands to rate periods,
 * and markers to marker times. In Compact mode, readings and waveform samples are stored in
 * ArrivedValues with their raw millisecond times and unscaled values. take() then converts the
 * readouts to seconds and units once, at the end, and leaves the waveform for takeWaveform().
 * take() moves the input out, so it belongs after the run's last callback.
 */
#include "analysis/RunCollector.h"

#include "analysis/TrendReadouts.h"
#include "protocol/CommandTexts.h"
#include "protocol/ReadoutTable.h"

#include <string_view>

namespace {

double seconds(std::int64_t ms)
{
    return static_cast<double>(ms) / 1000.0;
}

} // namespace

void RunCollector::reading(const Reading& reading)
{
    // Count marks no readout and is dropped before any index is taken from it.
    if (reading.readout == Readout::Count)
        return;
    if (compact_) {
        readouts_[readoutIndex(reading.readout)].append(reading.timeMs, reading.value);
        return;
    }
    input_.readouts[readoutIndex(reading.readout)].append(seconds(reading.timeMs),
                                                          readoutScaled(reading.readout, reading.value));
}

analysis::RunInput RunCollector::take()
{
    for (std::size_t r = 0; r < input_.readouts.size(); ++r) {
        analysis::Series& s = input_.readouts[r];
        if (compact_) {
            analysis::ArrivedValues& kept = readouts_[r];
            s.t = kept.times();
            kept.dropTimes();
            s.v.resize(kept.size());
            // In Compact mode scaling happens here, once per value; index r is taken as the
            // readout's enum value.
            for (std::size_t i = 0; i < s.v.size(); ++i)
                s.v[i] = readoutScaled(static_cast<Readout>(r), kept.value(i));
            // Resetting releases the compact store, so from here only the Series holds this
            // readout.
            kept = {};
        }
        s.t.shrink_to_fit();
        s.v.shrink_to_fit();
    }
    return std::move(input_);
}

void RunCollector::waveform(const WaveformSample& sample)
{
    if (compact_) {
        waveform_.append(sample.timeMs, sample.tenths);
        return;
    }
    input_.waveformArrivalS.push_back(seconds(sample.timeMs));
    // Values arrive in tenths of mmHg: a sample of 123 becomes 12.3.
    input_.waveformMmhg.push_back(sample.tenths / 10.0);
}

void RunCollector::commandSent(const QByteArray& command, std::int64_t timeMs)
{
    // One write may carry several commands; each says how long it is.
    const std::string_view text(command.constData(), static_cast<std::size_t>(command.size()));
    for (std::size_t at = 0; at < text.size();) {
        // A byte that starts no known command has length 0 and is skipped alone.
        const int length = commands::commandLength(text[at]);
        if (length == 0) {
            ++at;
            continue;
        }
        const std::string_view one = text.substr(at, static_cast<std::size_t>(length));
        // Each rate command found becomes a rate period from the write's time: 50 samples a second
        // for Rate50 or StartRate50, 25 for Rate25; other commands add nothing.
        if (one == commands::Rate50 || one == commands::StartRate50)
            input_.rates.push_back({seconds(timeMs), 50});
        else if (one == commands::Rate25)
            input_.rates.push_back({seconds(timeMs), 25});
        at += static_cast<std::size_t>(length);
    }
}

void RunCollector::markerSet(const QString&, std::int64_t timeMs)
{
    input_.markersS.push_back(seconds(timeMs));
}
