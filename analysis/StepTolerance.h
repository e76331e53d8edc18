#pragma once
// The limits a step response is judged against: the longest rise, fall,
// delay and total response a board may take. Each limit is optional; a
// result with no limit that applies to it keeps no verdict.

#include "analysis/MeasurementResult.h"

#include <optional>
#include <vector>

// In seconds; none: not set.
struct StepTolerance {
    std::optional<double> maxRiseS;
    std::optional<double> maxFallS;
    std::optional<double> maxDelayS;
    std::optional<double> maxTotalS;
    bool operator==(const StepTolerance&) const = default;
    bool any() const { return maxRiseS || maxFallS || maxDelayS || maxTotalS; }
};

namespace analysis {

// Judges the step results among `results` (single rises and falls, and the
// spreads of rise and fall times) that were judged against nothing, by the
// limits of `tolerance` that apply to them: each limit becomes part of the
// result's reference ("rise time ≤ 300 ms") and the verdict fails
// where one time exceeds its limit. A step without a time keeps no verdict.
void judgeSteps(std::vector<MeasurementResult>& results, const StepTolerance& tolerance);

} // namespace analysis
