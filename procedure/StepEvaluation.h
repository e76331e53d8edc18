#pragma once
// The verdict of a measuring step over the stretch of the run it covered,
// from the analysis functions: accuracy, response, respiration and drift,
// and the settling time of a settle step.

#include "analysis/RunAnalysis.h"
#include "procedure/Procedure.h"
#include "procedure/StepResult.h"

#include <span>

namespace procedure {

struct Evaluation {
    StepState state = StepState::NotMeasurable;
    std::string reason;
    std::vector<Figure> figures;
};

// `run` holds the whole run so far (times in seconds); the step covered
// [fromS, toS]; `markersS` are the switch markers the step set.
Evaluation evaluateAccuracy(const AccuracyStep& step, const analysis::RunInput& run, double fromS, double toS);
Evaluation evaluateResponse(const ResponseStep& step, const analysis::RunInput& run, double fromS, double toS);
Evaluation evaluateRespiration(const RespirationStep& step, const analysis::RunInput& run, double fromS, double toS);
Evaluation evaluateDrift(const DriftStep& step, const analysis::RunInput& run, double fromS, double toS);
// A settle step that held: how long it took from fromS.
Evaluation evaluateSettled(const SettleStep& step, const analysis::RunInput& run, double fromS, double toS);

// The waveform (as it arrived) or a readout in mmHg, by name, over [fromS, toS].
analysis::Series watchedSeries(const std::string& readout, const analysis::RunInput& run, double fromS, double toS);

} // namespace procedure
