#pragma once
// Plateaus: stretches where a series holds its level. A sample belongs to a
// plateau when some window of at least the minimum duration around it stays
// within the band (largest minus smallest value); overlapping windows make
// one plateau, so a level that wanders slowly inside the band stays one.

#include "analysis/Series.h"
#include "analysis/SeriesMath.h"

#include <vector>

namespace analysis {

struct PlateauOptions {
    double minDurationS = 1.0;
    double bandMmhg = 2.5;
};

struct Plateau {
    std::size_t first = 0; // sample indices, inclusive
    std::size_t last = 0;
    double startS = 0;
    double endS = 0;
    Moments stats; // of all its samples
    // Mean of its second half, the part furthest from the change that led
    // into it: the level a step settles to.
    double settledLevel = 0;

    double durationS() const { return endS - startS; }
};

std::vector<Plateau> findPlateaus(const Series& series, IndexRange indices, const PlateauOptions& options);

} // namespace analysis
