#pragma once
// Whether a series holds one level over a range: a level that may creep
// slowly (a drift) but neither jumps (a gas step) nor swings (breathing, a
// breath simulator's square wave). Drift and accuracy only mean something on
// such a range. The test: how far the samples scatter about their
// least-squares line, against the noise their neighbour-to-neighbour
// differences show (or the readout's last digit, where that is larger). A
// square wave scatters by half its height, a step by a quarter of its size;
// noise and a slow creep hardly at all.

#include "analysis/NotMeasurable.h"
#include "analysis/Series.h"
#include "analysis/SeriesMath.h"

#include <optional>

namespace analysis {

struct LevelHold {
    LineFit line;
    double noise = 0; // from neighbour differences
    double scatter = 0; // standard deviation about the line
    // Why the range does not hold one level; empty when it does.
    std::optional<NotMeasurable> problem;
};

// `resolution` is the readout's last digit (0.1 for readouts in tenths).
// Needs three samples at least; with fewer the problem is NoSamples.
LevelHold levelHold(const Series& series, IndexRange indices, double resolution);

// The noise of `values` from the differences of at most `most` evenly
// spread pairs of neighbours: a day of waveform stays quick and small.
double spreadNoiseOf(std::span<const double> values, std::size_t most = 200'000);

} // namespace analysis
