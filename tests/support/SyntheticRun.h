#pragma once
// A bench run as readings, made up but shaped like the board's: the CO2
// waveform at 50 Hz (breaths of 4 s, a plateau near 38 mmHg), each of the
// seven number readouts twice a second with a slow drift, the Status text
// "WARMUP" then "OK", now and then an Error text, and a marker an hour. The
// same run every time; times start at `startMs`.

#include "telemetry/ReadingConsumer.h"

#include <cstdint>

struct SyntheticRun {
    static constexpr int kWaveformHz = 50;
    static constexpr int kReadoutsPerSecond = 2;

    // Feeds the events of [fromMs, toMs) of the run (ms after its start) to
    // `consumer`, in time order; called piece by piece it feeds the same run.
    static void feed(ReadingConsumer& consumer, std::int64_t fromMs, std::int64_t toMs, std::int64_t startMs = 0);
};
