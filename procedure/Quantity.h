#pragma once
// The quantities a procedure file writes as text with a unit: "30 s",
// "0.5 mmHg", "5 %", "15 /min", "1 mmHg/h", "2 mmHg + 5 %". Each field takes
// one kind of quantity; a number without its unit, or with another kind's,
// is refused with a message that shows how to write it.

#include "procedure/Procedure.h"

#include <optional>
#include <string>
#include <string_view>

namespace procedure {

// A number and the unit after it, spaces allowed between: "30 s", "5%".
struct Quantity {
    double value = 0;
    std::string unit;
};
std::optional<Quantity> splitQuantity(std::string_view text);

// Each returns the value, or nothing with `error` saying what is wrong.
std::optional<double> durationSeconds(std::string_view text, std::string& error); // s, ms, min, h
std::optional<double> mmhg(std::string_view text, std::string& error); // mmHg
std::optional<Co2Level> co2Level(std::string_view text, std::string& error); // mmHg or %
std::optional<double> breathsPerMinute(std::string_view text, std::string& error); // /min or bpm
std::optional<double> mmhgPerHour(std::string_view text, std::string& error); // mmHg/h
// "A mmHg + B %", "A mmHg" or "B %": B is % of the reading.
std::optional<AccuracyTolerance> accuracyTolerance(std::string_view text, std::string& error);
// A number in exactly `unit`, e.g. "100 ml/min" or "50 Hz".
std::optional<double> inUnit(std::string_view text, std::string_view unit, std::string& error);

} // namespace procedure
