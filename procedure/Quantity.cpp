/*
 * Parses the text-with-unit values of a procedure file. splitQuantity reads a leading number and
 * keeps the trimmed rest as the unit. oneOf matches that unit against a small table of names and
 * factors and scales the value, or writes a message that quotes the text and gives an example.
 * Most parsers are just such a table, while co2Level takes % itself and accuracyTolerance parses
 * terms joined by '+'.
 */
#include "procedure/Quantity.h"

#include <cctype>
#include <charconv>
#include <cmath>

namespace procedure {

namespace {

std::string_view trimmed(std::string_view s)
{
    // The cast to unsigned char keeps isspace defined for chars with the high bit set.
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

std::string quoted(std::string_view text)
{
    return "'" + std::string(text) + "'";
}

// The value in one of `units` (name and factor); `example` shows the form.
struct UnitFactor {
    std::string_view name;
    double factor;
};

// Unit names compare exactly and case-sensitively, so 'ms' never matches 's' and 'MMHG' is
// refused. Example: '2 min' splits into 2 and 'min', which scales by 60 to 120 seconds.
template <std::size_t N>
std::optional<double> oneOf(std::string_view text, const UnitFactor (&units)[N], std::string_view example,
                            std::string& error)
{
    const auto q = splitQuantity(text);
    if (!q) {
        error = quoted(text) + " is not a number with a unit, e.g. '" + std::string(example) + "'";
        return std::nullopt;
    }
    for (const UnitFactor& u : units) {
        if (q->unit == u.name)
            return q->value * u.factor;
    }
    if (q->unit.empty())
        error = quoted(text) + " has no unit; write e.g. '" + std::string(example) + "'";
    else
        error = quoted(text) + ": '" + q->unit + "' is not a unit here; write e.g. '" + std::string(example) + "'";
    return std::nullopt;
}

} // namespace

std::optional<Quantity> splitQuantity(std::string_view text)
{
    // from_chars neither skips leading spaces nor accepts a leading '+', so trimming first lets '
    // 30 s' parse, while '+30 s' is still refused.
    text = trimmed(text);
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // Out-of-range numbers fail through ec, and 'inf' or 'nan', which from_chars accepts, fail the
    // finiteness test. '5%' yields 5 with unit '%'.
    if (text.empty() || ec != std::errc() || !std::isfinite(value))
        return std::nullopt;
    return Quantity{value, std::string(trimmed(std::string_view(ptr, static_cast<std::size_t>(end - ptr))))};
}

std::optional<double> durationSeconds(std::string_view text, std::string& error)
{
    static constexpr UnitFactor units[] = {{"s", 1}, {"ms", 0.001}, {"min", 60}, {"h", 3600}};
    return oneOf(text, units, "30 s", error);
}

std::optional<double> mmhg(std::string_view text, std::string& error)
{
    static constexpr UnitFactor units[] = {{"mmHg", 1}};
    return oneOf(text, units, "0.5 mmHg", error);
}

std::optional<Co2Level> co2Level(std::string_view text, std::string& error)
{
    // A % is taken here because the table handed to oneOf holds only mmHg. Other text falls
    // through, and its message shows both forms.
    const auto q = splitQuantity(text);
    if (q && q->unit == "%")
        return Co2Level{q->value, Co2Level::Unit::Percent};
    static constexpr UnitFactor units[] = {{"mmHg", 1}};
    const auto value = oneOf(text, units, "5 %' or '38 mmHg", error);
    if (!value)
        return std::nullopt;
    return Co2Level{*value, Co2Level::Unit::Mmhg};
}

std::optional<double> breathsPerMinute(std::string_view text, std::string& error)
{
    static constexpr UnitFactor units[] = {{"/min", 1}, {"bpm", 1}};
    return oneOf(text, units, "15 /min", error);
}

std::optional<double> mmhgPerHour(std::string_view text, std::string& error)
{
    static constexpr UnitFactor units[] = {{"mmHg/h", 1}};
    return oneOf(text, units, "1 mmHg/h", error);
}

std::optional<double> inUnit(std::string_view text, std::string_view unit, std::string& error)
{
    // Not static: the table is built from the caller's unit on each call.
    const UnitFactor units[] = {{unit, 1}};
    return oneOf(text, units, "1 " + std::string(unit), error);
}

std::optional<AccuracyTolerance> accuracyTolerance(std::string_view text, std::string& error)
{
    constexpr std::string_view example = "2 mmHg + 5 %";
    AccuracyTolerance tolerance;
    bool sawMmhg = false;
    bool sawPercent = false;
    std::string_view rest = text;
    // Parses each '+'-separated term in turn: '2 mmHg + 5 %' gives 2 mmHg and 5 %. Each unit may
    // appear once, so a second mmHg term reaches the last error branch. A trailing '+' leaves an
    // empty term that fails to parse. A unit left out keeps its default.
    while (true) {
        const auto plus = rest.find('+');
        const std::string_view term = rest.substr(0, plus);
        const auto q = splitQuantity(term);
        if (!q || q->value < 0) {
            error = quoted(text) + " is not a tolerance; write e.g. '" + std::string(example) + "'";
            return std::nullopt;
        }
        if (q->unit == "mmHg" && !sawMmhg) {
            tolerance.mmhg = q->value;
            sawMmhg = true;
        } else if (q->unit == "%" && !sawPercent) {
            tolerance.percentOfReading = q->value;
            sawPercent = true;
        } else if (q->unit.empty()) {
            // When the bare term is the whole text, the message quotes it once rather than twice.
            const std::string whole = trimmed(term) == trimmed(text) ? "" : quoted(text) + ": ";
            error = whole + quoted(trimmed(term)) + " has no unit; write e.g. '" + std::string(example) + "'";
            return std::nullopt;
        } else {
            error = quoted(text) + " is not a tolerance; write e.g. '" + std::string(example)
                + "' (mmHg, and % of the reading)";
            return std::nullopt;
        }
        if (plus == std::string_view::npos)
            break;
        rest = rest.substr(plus + 1);
    }
    return tolerance;
}

} // namespace procedure
