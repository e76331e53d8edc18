#pragma once
// Warm-up: how long after a start (a marker, or the first byte) a readout
// takes to stay within a band around the level it finally holds.

#include "analysis/Series.h"

#include <optional>

namespace analysis {

struct SettlingOptions {
    double toleranceMmhg = 1.0; // half-width of the band, in the readout's unit
    double finalWindowS = 60.0; // the final level: mean over the series' last stretch
};

struct SettlingResult {
    bool valid = false; // false without samples after the start
    double finalLevel = 0;
    // The first sample from which on every sample stays in the band; empty
    // when the last sample is still outside it.
    std::optional<double> settledAtS;
    std::optional<double> settlingS; // settledAtS - start
};

SettlingResult measureSettling(const Series& series, double startS, const SettlingOptions& options = {});

} // namespace analysis
