#pragma once
// Respiration: the board's own respiration readout over a range, and the rate
// counted independently from the breaths in the waveform. A breath is a
// rising crossing of the level half-way between the baseline and the plateau,
// with a hysteresis so noise on the way up counts once; the rate is the
// breaths between the first and the last crossing over the time between them.
//
// Only breathing gives a rate. The count says why not, instead of a number,
// where the waveform swings less than its noise allows to tell (pure noise
// crosses any half-way level all the time), where it holds a level longer
// than a breath can last (a steady gas, gas steps: a few crossings minutes
// apart are no breaths), or where the crossings come at no steady pace.
//
// A gap in the arrivals (the port lost, nothing read) hides the breaths
// taken in it: the breaths are counted and timed in each stretch between
// gaps, never across one, and the rate is the breaths over the time between
// the first and last crossing of each stretch, summed over the stretches.

#include "analysis/NotMeasurable.h"
#include "analysis/Series.h"
#include "analysis/SeriesMath.h"

#include <optional>

namespace analysis {

struct RespirationOptions {
    std::optional<double> referenceBpm;
    double toleranceBpm = 1.0;
    // Hysteresis on either side of the threshold, as a fraction of the
    // baseline-to-plateau height; never less than `hysteresisInNoise` noise
    // deviations.
    double hysteresis = 0.1;
    double hysteresisInNoise = 3.0;
    // Smaller swings are no breathing.
    double minSwingMmhg = 2.0;
    // A swing must be this many noise deviations to be told from the noise.
    double swingInNoise = 10.0;
    // No breath for longer than this is no breathing (3 breaths a minute).
    double longestBreathS = 20.0;
    // A breath more than this many times shorter or longer than the median
    // breath is no steady breathing.
    double irregularity = 3.0;
};

struct RespirationResult {
    Moments readout; // the board's readout, breaths a minute
    // Of the waveform in the range; empty below three samples.
    std::optional<double> baselineMmhg; // 10th percentile
    std::optional<double> plateauMmhg; // 90th percentile
    std::optional<double> thresholdMmhg;
    double noiseMmhg = 0; // the waveform's noise (standard deviation)
    std::size_t breaths = 0; // rising crossings counted; 0 when not measurable
    // Gaps in the arrivals inside the range, and their time: left out of
    // the count and of the time the rate is taken over.
    std::size_t gapsLeftOut = 0;
    double gapTimeS = 0;
    std::optional<double> countedBpm; // from two breaths on
    std::optional<NotMeasurable> whyNot; // why countedBpm is empty
    std::optional<bool> countedPass; // with a reference
    std::optional<bool> readoutPass; // the readout's mean, with a reference
};

RespirationResult measureRespiration(const Series& waveform, const Series& respiration, TimeRange range,
                                     const RespirationOptions& options = {});

} // namespace analysis
