#pragma once
// Plateaus: stretches where a series holds its level. A sample belongs to a
// plateau when some window of at least the minimum duration around it stays
// within the band (largest minus smallest value); overlapping windows make
// one plateau, so a level that wanders slowly inside the band stays one. A
// plateau that never settles (its core, below, lasts less than half the
// minimum duration) is none.

#include "analysis/Series.h"
#include "analysis/SeriesMath.h"

#include <vector>

namespace analysis {

struct PlateauOptions {
    double minDurationS = 1.0;
    double bandMmhg = 2.5;
    // Noise alone must not break a plateau: the band is at least this many
    // standard deviations of the noise measured in the range.
    double bandInNoise = 6.0;
};

struct Plateau {
    std::size_t first = 0; // sample indices, inclusive
    std::size_t last = 0;
    double startS = 0;
    double endS = 0;
    Moments stats; // of all its samples
    // The band lets a plateau take in the last of the change before it and
    // the first of the change after it. Its core leaves those out: from
    // either end, samples further from the median than the noise explains.
    std::size_t coreFirst = 0;
    std::size_t coreLast = 0;
    double level = 0; // mean of the core: the level a step settles to

    double durationS() const { return endS - startS; }
};

std::vector<Plateau> findPlateaus(const Series& series, IndexRange indices, const PlateauOptions& options);

} // namespace analysis
