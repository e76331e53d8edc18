/*
 * Generates a repeatable bench run in which every waveform sample and readout is a pure function
 * of its time offset, so feeding [a, b) and then [b, c) hands on the same events as feeding [a,
 * c). feed walks two time grids, one every 20 ms for waveform samples and one every 500 ms for
 * readouts, merges them in time order, and adds startMs to each time it hands to the consumer.
 */
#include "tests/support/SyntheticRun.h"

#include <QString>

#include <cmath>
#include <numbers>

namespace {

constexpr std::int64_t kWavePeriodMs = 1000 / SyntheticRun::kWaveformHz;
constexpr std::int64_t kReadoutPeriodMs = 1000 / SyntheticRun::kReadoutsPerSecond;
constexpr std::int64_t kBreathMs = 4000;

// Tenths of mmHg: low while breathing in, a rising plateau while out.
int waveAt(std::int64_t t)
{
    // For t of 1800 the phase is 0.45, halfway up the rise, giving 190 plus half the drift.
    const double phase = double(t % kBreathMs) / kBreathMs;
    const double drift = 10.0 * std::sin(2 * std::numbers::pi * double(t) / 3'600'000.0);
    if (phase < 0.4)
        return int(2 + 3 * phase);
    if (phase < 0.5)
        return int((380 + drift) * (phase - 0.4) / 0.1);
    return int(360 + drift + 40 * (phase - 0.5));
}

int readoutAt(Readout r, std::int64_t t)
{
    const double hours = double(t) / 3'600'000.0;
    const double wobble = std::sin(double(t) / 7919.0);
    switch (r) {
    case Readout::Etco2: return int(380 + 10 * std::sin(2 * std::numbers::pi * hours) + 3 * wobble);
    case Readout::Inco2: return int(2 + 2 * std::abs(wobble));
    case Readout::Respiration: return 15 + int(std::lround(wobble));
    case Readout::Fio2: return int(209 - 5 * hours / 24);
    // Flow is 150 from minute 60 to minute 90 of each 90-minute cycle, 100 otherwise.
    case Readout::Flowrate: return (t / 1'800'000) % 3 == 2 ? 150 : 100;
    case Readout::Temperature: return int(250 + 80 * (1 - std::exp(-hours * 4)) + 2 * wobble);
    case Readout::Pressure: return int(760 + 4 * std::sin(hours / 3));
    default: break;
    }
    return 0;
}

constexpr Readout kReadouts[]
    = {Readout::Etco2,    Readout::Inco2,       Readout::Respiration, Readout::Fio2,
       Readout::Flowrate, Readout::Temperature, Readout::Pressure};

} // namespace

void SyntheticRun::feed(ReadingConsumer& consumer, std::int64_t fromMs, std::int64_t toMs, std::int64_t startMs)
{
    // Every event whose time falls in [fromMs, toMs), in time order.
    std::int64_t wave = (fromMs + kWavePeriodMs - 1) / kWavePeriodMs * kWavePeriodMs;
    // Each grid starts at the first multiple of its period at or after fromMs: for fromMs 30, wave
    // is (30 + 19) / 20 * 20 = 40 and readouts is (30 + 499) / 500 * 500 = 500.
    std::int64_t readouts = (fromMs + kReadoutPeriodMs - 1) / kReadoutPeriodMs * kReadoutPeriodMs;
    for (std::int64_t t = std::min(wave, readouts); t < toMs; t = std::min(wave, readouts)) {
        // On a shared time such as 0 or 1000, the readouts, texts and marker go out before the
        // waveform sample.
        if (t == readouts) {
            for (Readout r : kReadouts)
                consumer.reading({r, readoutAt(r, t), startMs + t});
            // Status once a second; it says OK after two minutes of warm-up.
            if (t % 1000 == 0) {
                const QString status = t < 120'000 ? QStringLiteral("WARMUP") : QStringLiteral("OK");
                consumer.textChanged(Readout::Status, status, startMs + t);
                consumer.textCompleted(Readout::Status, status, startMs + t);
            }
            // An occlusion for ten seconds every 40 minutes.
            if (t % 1000 == 0 && t % 2'400'000 >= 1'200'000 && t % 2'400'000 < 1'210'000) {
                consumer.textCompleted(Readout::Error, QStringLiteral("OCCLUSION"), startMs + t);
            } else if (t % 1000 == 0) {
                consumer.textCompleted(Readout::Error, QString(), startMs + t);
            }
            if (t > 0 && t % 3'600'000 == 0)
                consumer.markerSet(QStringLiteral("hour %1").arg(t / 3'600'000), startMs + t);
            readouts += kReadoutPeriodMs;
        }
        if (t == wave) {
            consumer.waveform({waveAt(t), startMs + t});
            wave += kWavePeriodMs;
        }
    }
}
