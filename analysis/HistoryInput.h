#pragma once
// A stretch of the reading history (live or in review) as the analysis's
// input, in the same units and on the same clock as a capture read whole:
// the history's raw values go through the same RunCollector.

#include "analysis/ReadingHistory.h"
#include "analysis/RunAnalysis.h"

namespace analysis {

// The samples from `fromMs` to `toMs` (source times), with the rate commands
// sent before and in it and the markers in it. A long copy: it passes
// checkpoints (analysis/WorkCheckpoint.h), so a measurement that makes it
// on its own thread, from a snapshot, can show it and be cancelled.
RunInput runInputFromHistory(const ReadingHistory::Snapshot& history, std::int64_t fromMs, std::int64_t toMs);
RunInput runInputFromHistory(const ReadingHistory& history, std::int64_t fromMs, std::int64_t toMs);

} // namespace analysis
