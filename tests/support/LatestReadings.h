#pragma once
// What a window would show of the readings, as data: the newest value of
// each readout (tenths where its scale is tenths) and how many waveform
// samples have come.

#include "telemetry/ReadingConsumer.h"

#include <map>

class LatestReadings final : public ReadingConsumer {
public:
    void reading(const Reading& r) override { values[r.readout] = r.value; }
    void waveform(const WaveformSample&) override { ++samples; }
    void textChanged(Readout, const QString&, std::int64_t) override { }

    // -1 until the readout has come.
    int value(Readout readout) const
    {
        const auto it = values.find(readout);
        return it == values.end() ? -1 : it->second;
    }

    std::map<Readout, int> values;
    int samples = 0;
};
