#pragma once
// Plateaus: stretches where a series holds its level. A sample belongs to a
// plateau when some window of at least the minimum duration around it stays
// within the band (largest minus smallest value); overlapping windows make
// one plateau, so a level that wanders slowly inside the band stays one. A
// plateau that never settles (its core, below, lasts less than half the
// minimum duration) is none.
//
// The band never widens with the noise: a band wider than half a step would
// join the plateaus on either side of it into one at a level that never
// existed. Noise is averaged out instead: the band is judged on a moving mean
// just long enough to hold the noise within it, up to half the minimum
// duration. Where even that leaves the noise too large for the band, there
// are no plateaus to find, and the search says so. A plateau never spans a
// gap in the samples: the level in the gap is not known.

#include "analysis/Series.h"
#include "analysis/SeriesMath.h"

#include <string>
#include <vector>

namespace analysis {

struct PlateauOptions {
    double minDurationS = 1.0;
    double bandMmhg = 2.5;
    // Noise alone must not break a plateau: the moving mean is made long
    // enough for the band to hold this many of its standard deviations...
    double bandInNoise = 6.0;
    // ...and, where the longest allowed mean cannot do that, at least this
    // many (a plateau may then break in two at the same level now and then).
    double leastBandInNoise = 3.5;
    // The core must last this long; below 0, half the minimum duration.
    double minCoreS = -1;
    // Phases too short to settle quite (a fast square wave): the level is
    // taken from the later half of the core, where the signal came closest.
    bool shortPhases = false;
};

struct Plateau {
    std::size_t first = 0; // sample indices, inclusive
    std::size_t last = 0;
    double startS = 0;
    double endS = 0;
    Moments stats; // of all its samples
    // The band lets a plateau take in the last of the change before it and
    // the first of the change after it. Its core leaves those out: from
    // either end, samples further from the level it settles to than the
    // noise explains.
    std::size_t coreFirst = 0;
    std::size_t coreLast = 0;
    // The level a step settles to: the mean of the core less the few
    // samples of the changes its ends may still hold (of its later half where
    // it is short); near 0, where the board cuts the noise below 0 off, from
    // the share of samples cut.
    double level = 0;
    // The standard deviation of `level` from the noise on the samples it
    // was taken from: a short plateau under much noise is known only so well.
    double levelSd = 0;

    double durationS() const { return endS - startS; }
};

struct PlateauSearch {
    std::vector<Plateau> plateaus;
    double noiseMmhg = 0; // standard deviation of the noise in the range
    std::size_t smoothing = 1; // samples in the moving mean the band was judged on
    // Empty when plateaus could be looked for; otherwise why not.
    std::string notMeasurableReason;
};

PlateauSearch searchPlateaus(const Series& series, IndexRange indices, const PlateauOptions& options);

inline std::vector<Plateau> findPlateaus(const Series& series, IndexRange indices, const PlateauOptions& options)
{
    return searchPlateaus(series, indices, options).plateaus;
}

} // namespace analysis
