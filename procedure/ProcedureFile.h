#pragma once
// Reads a procedure file (TOML, described in docs/procedures.md) into a
// Procedure. A file with any mistake is refused as a whole, before anything
// is sent to the board, with the place and what is wrong:
//   default.toml:12:9: step 3 (settle): 'band' = '0.5' has no unit; write e.g. '0.5 mmHg'

#include "procedure/Procedure.h"

#include <optional>
#include <string>
#include <variant>

namespace procedure {

struct ProcedureError {
    std::string file;
    int line = 0; // from 1; 0 when the file could not be read at all
    int column = 0;
    std::string message;

    // "FILE:LINE:COLUMN: MESSAGE", or "FILE: MESSAGE" without a place.
    std::string text() const;
};

using ProcedureOutcome = std::variant<Procedure, ProcedureError>;

// `fileName` names the source in errors and in the procedure.
ProcedureOutcome parseProcedure(std::string_view text, const std::string& fileName);
ProcedureOutcome readProcedureFile(const std::string& path);

// The limits a file's values must keep to.
inline constexpr double kLongestStepS = 24 * 3600.0;
inline constexpr double kMaxReferencePercent = 20;
inline constexpr double kMaxReferenceMmhg = 150;
inline constexpr int kMaxSwitches = 100;

} // namespace procedure
