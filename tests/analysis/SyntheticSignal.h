#pragma once
// Signals whose truth is known, for the analysis tests: gas steps through a
// first-order sensor, a breath simulator's square wave, noise, and the bunched
// arrival times a PC reading the port would give them.

#include "analysis/Series.h"

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace synthetic {

// A first-order lag's 10-90 % rise time is tau * ln 9.
inline double tauForRise(double riseS)
{
    return riseS / std::log(9.0);
}

// A level that changes at given times; between changes the sensor follows
// with a first-order lag of time constant tau. Exact at any time, whatever
// the sampling.
struct GasLevels {
    struct Change {
        double atS;
        double level;
    };
    double initial = 0;
    std::vector<Change> changes; // sorted
    double tauS = 0.1;

    double at(double t) const
    {
        double y = initial;
        double since = 0; // time of the last change applied
        double target = initial;
        for (const Change& c : changes) {
            if (c.atS > t)
                break;
            y = target + (y - target) * std::exp(-(c.atS - since) / tauS);
            target = c.level;
            since = c.atS;
        }
        return target + (y - target) * std::exp(-(t - since) / tauS);
    }
};

// Samples at `rate` from `startS` for `seconds`, with Gaussian noise.
template <typename Signal>
analysis::Series sampled(const Signal& signal, double rate, double startS, double seconds, double noise,
                         std::uint32_t seed)
{
    std::mt19937 random(seed);
    std::normal_distribution<double> n(0.0, 1.0);
    analysis::Series s;
    const auto count = static_cast<std::size_t>(seconds * rate);
    s.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const double t = startS + static_cast<double>(i) / rate;
        s.append(t, signal.at(t) + (noise > 0 ? noise * n(random) : 0.0));
    }
    return s;
}

// When a PC reading the port in bunches would see each sample: the board
// sends it within `sendS` of taking it, and the PC reads every 40..120 ms.
inline std::vector<double> bunchedArrivals(const analysis::SeriesTimes& sampleTimes, std::uint32_t seed,
                                           double sendS = 0.004)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> readEvery(0.04, 0.12);
    std::vector<double> arrivals;
    arrivals.reserve(sampleTimes.size());
    double read = sampleTimes.empty() ? 0 : sampleTimes.front();
    for (const double t : sampleTimes) {
        while (read < t + sendS)
            read += readEvery(random);
        arrivals.push_back(read);
    }
    return arrivals;
}

// A breath simulator: 0 during inspiration, `level` during expiration, at
// `bpm` with inspiration taking inspiration / (inspiration + expiration) of
// each breath; each edge through the sensor's lag.
inline GasLevels squareWave(double level, double bpm, double inspiration, double expiration, double seconds,
                            double tauS)
{
    GasLevels g;
    g.tauS = tauS;
    const double period = 60.0 / bpm;
    const double inspired = period * inspiration / (inspiration + expiration);
    for (double start = 0; start < seconds; start += period) {
        g.changes.push_back({start + inspired, level});
        g.changes.push_back({start + period, 0.0});
    }
    return g;
}

} // namespace synthetic
