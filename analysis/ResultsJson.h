#pragma once
// The analysis results as JSON, for scripts (--analyze prints this). The
// fields are described in docs/analysis-json.md; keep the two together.

#include "analysis/RunAnalysis.h"

#include <QJsonObject>

namespace analysis {

struct JsonOptions {
    // Plateaus, steps and stretches of the sample clock listed one by one, at
    // most; the summaries and the totals always cover all of them.
    int maxListed = 1000;
};

QJsonObject resultsToJson(const RunResults& results, const JsonOptions& options = {});
QJsonObject rangeToJson(const RangeResults& results, const JsonOptions& options = {});

// The name a readout has in the JSON, as in the CSV: "etco2", "pressure", ...
QString readoutKey(Readout readout);

} // namespace analysis
