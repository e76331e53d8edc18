#pragma once
// Where the algorithms' own results become measurement results: one
// function per algorithm, each choosing the values it reports, their
// quantities and readouts, the reference and tolerance it was judged
// against and why it could not be measured: a result that cannot stand on
// the data has no figure and no verdict, only its reason in `notMeasured`.
// The algorithms' structs stay as they are; everything that shows a result
// goes through here.

#include "analysis/Accuracy.h"
#include "analysis/Drift.h"
#include "analysis/MeasurementResult.h"
#include "analysis/Respiration.h"
#include "analysis/RunAnalysis.h"
#include "analysis/Settling.h"
#include "analysis/Steps.h"

#include <optional>
#include <string>
#include <vector>

namespace analysis {

// Step `number` (from 1) of a range.
MeasurementResult stepResult(const Step& step, int number);
// A range searched without a step in it; `why`, when the search could not
// be made (the noise hid every level, say).
MeasurementResult noStepResult(TimeRange range, const std::string& why = {});
// The spread of a range's rise (or fall) times; nothing below two steps.
std::optional<MeasurementResult> spreadResult(const ResponseSpread& spread, bool rises, TimeRange range);

MeasurementResult accuracyResult(const AccuracyResult& accuracy, GasReference reference, Tolerance tolerance,
                                 TimeRange range);

// `options` as the respiration was measured: its reference rate and tolerance.
MeasurementResult respirationResult(const RespirationResult& breath, const RespirationOptions& options,
                                    TimeRange range);

MeasurementResult settlingResult(const SettlingResult& settling, Readout readout, double band, bool fromHandMarker,
                                 TimeRange range);

// `stats`: the readout's mean where it is known.
MeasurementResult driftResult(const DriftResult& drift, Readout readout, const Moments* stats, TimeRange range);

// The automatic results of a range (what --analyze finds): every step, the
// spread of the rise and fall times, the respiration and the drift of every
// readout with values.
std::vector<MeasurementResult> automaticMeasurements(const RangeResults& results);

// The results about steps only: every step and the spreads, or that none
// was found.
std::vector<MeasurementResult> stepMeasurements(const RangeResults& results);

} // namespace analysis
