#pragma once
// A procedure run as text: one line per step as it ends (for a log or the
// terminal), and the whole result as a plain text report, with the board's
// identity, every step and every attempt, the overall verdict and, for a run
// that stopped early, where and why.

#include "analysis/ReportContent.h"
#include "procedure/ProcedureRunner.h"

#include <string>

namespace procedure {

// "step 3/12 Warm-up: passed (settling time 12.3 s, limit 600 s)"
std::string stepLine(const Procedure& procedure, int index, const StepAttempt& attempt);

// `capture` names the recording the run went into (may be empty).
std::string reportText(const ProcedureRunner& runner, const std::string& capture);

// The run for the PDF report's procedure section.
ReportProcedure reportProcedure(const ProcedureRunner& runner);

} // namespace procedure
