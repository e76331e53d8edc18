#pragma once
// Respiration: the board's own respiration readout over a range, and the rate
// counted independently from the breaths in the waveform. A breath is a
// rising crossing of the level half-way between the baseline and the plateau,
// with a hysteresis so noise on the way up counts once; the rate is the
// breaths between the first and the last crossing over the time between them.

#include "analysis/Series.h"
#include "analysis/SeriesMath.h"

#include <optional>

namespace analysis {

struct RespirationOptions {
    std::optional<double> referenceBpm;
    double toleranceBpm = 1.0;
    // Hysteresis on either side of the threshold, as a fraction of the
    // baseline-to-plateau height.
    double hysteresis = 0.1;
    // Smaller swings are no breathing.
    double minSwingMmhg = 2.0;
};

struct RespirationResult {
    Moments readout; // the board's readout, breaths a minute
    double baselineMmhg = 0; // 10th percentile of the waveform
    double plateauMmhg = 0; // 90th percentile
    double thresholdMmhg = 0;
    std::size_t breaths = 0; // rising crossings counted
    std::optional<double> countedBpm; // from two breaths on
    std::optional<bool> countedPass; // with a reference
    std::optional<bool> readoutPass; // the readout's mean, with a reference
};

RespirationResult measureRespiration(const Series& waveform, const Series& respiration, TimeRange range,
                                     const RespirationOptions& options = {});

} // namespace analysis
