#pragma once
// Warm-up: how long after a start (a marker, or the first reading) a readout
// takes to stay within a band around the level it finally holds.
//
// The final level is the level the readout holds at the end of the range:
// from the median of its last readings, the stretch back to the last reading
// outside the band around it, the mean of whose second half then is the
// level; repeated until the stretch no longer changes. A range that ends soon after a step thus
// gets the new level, not a mean across the step. The stretch must last a
// while, or the readout may still be on its way and nothing is said.

#include "analysis/NotMeasurable.h"
#include "analysis/Series.h"

#include <optional>

namespace analysis {

struct SettlingOptions {
    double toleranceMmhg = 1.0; // half-width of the band, in the readout's unit
    // The readout must stay in the band this long at the end of the range
    // for its level to count as final.
    double minHeldS = 10.0;
};

struct SettlingResult {
    bool valid = false; // false without readings after the start
    std::optional<NotMeasurable> whyNot; // with valid false, or when not settled
    std::optional<double> finalLevel; // the level held at the end
    // The first sample from which on every sample stays in the band, and the
    // time from the start to it; empty when the readout has not settled.
    std::optional<double> settledAtS;
    std::optional<double> settlingS;
    bool inBandFromStart = false; // never outside the band after the start
    // No readings from the start until this time, and the first one already
    // in the band: the readout settled at most `settlingS` after the start.
    std::optional<double> unseenUntilS;
    double heldS = 0; // how long it stayed in the band at the end
};

SettlingResult measureSettling(const Series& series, double startS, const SettlingOptions& options = {});

} // namespace analysis
