#pragma once
// One measurement's result as data: what kind of result it is, the readout
// it is about, the range it covers, its values with their quantities, the
// reference and tolerance it was judged against, the verdict, and why it
// could not be measured where it could not. The words people read are made
// from it in one place (MeasurementText.h); the capture's record keeps it as
// JSON (to and from here), so nothing is ever parsed back out of prose.
//
// A new kind of result is a row of kResultKinds and a conversion from its
// algorithm's result (ResultConversion.h).

#include "analysis/Series.h"
#include "protocol/Readout.h"

#include <QJsonObject>
#include <QString>

#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace analysis {

enum class ResultKind {
    Rise, // one step up of the waveform
    Fall, // one step down
    NoStep, // a range searched for steps without one
    RiseTimes, // the spread of a run of rises
    FallTimes,
    Accuracy,
    Respiration,
    Settling,
    Drift,
    Written, // kept as text by an earlier version of the program
};

struct ResultKindInfo {
    ResultKind kind;
    std::string_view key; // in the record's JSON
    // What the result is called: %n is the step's number, %r the readout's
    // title.
    std::string_view title;
};

// In the order of ResultKind.
// clang-format off
inline constexpr std::array<ResultKindInfo, 10> kResultKinds = {{
    {ResultKind::Rise,        "rise",        "Step %n (rise)"},
    {ResultKind::Fall,        "fall",        "Step %n (fall)"},
    {ResultKind::NoStep,      "no-step",     "Steps"},
    {ResultKind::RiseTimes,   "rise-times",  "Rise times"},
    {ResultKind::FallTimes,   "fall-times",  "Fall times"},
    {ResultKind::Accuracy,    "accuracy",    "Accuracy"},
    {ResultKind::Respiration, "respiration", "Respiration"},
    {ResultKind::Settling,    "settling",    "Settling of %r"},
    {ResultKind::Drift,       "drift",       "Drift of %r"},
    {ResultKind::Written,     "written",     ""},
}};
// clang-format on

constexpr const ResultKindInfo& resultKindInfo(ResultKind kind)
{
    return kResultKinds[static_cast<std::size_t>(kind)];
}

namespace result_kind_checks {
constexpr bool inEnumOrder()
{
    for (std::size_t i = 0; i < kResultKinds.size(); ++i) {
        if (static_cast<std::size_t>(kResultKinds[i].kind) != i)
            return false;
    }
    return true;
}
} // namespace result_kind_checks
static_assert(result_kind_checks::inEnumOrder(), "kResultKinds must list the kinds in the order of ResultKind");

// What a value measures, which gives its unit and how it is written.
enum class Quantity {
    Level, // in the unit of the value's readout (the waveform's: etCO2's)
    PerHour, // the readout's unit an hour
    Milliseconds, // a short time; kept in seconds
    Seconds,
    Count,
    Ratio, // no unit (R squared)
    Percent, // a share of something, not a readout's %
};

struct ResultValue {
    QString label; // "rise time", "mean", ...; may be empty
    double value = 0;
    Quantity quantity = Quantity::Level;
    // The readout whose unit a Level or PerHour takes; none: the waveform.
    std::optional<Readout> readout;
    bool operator==(const ResultValue&) const = default;
};

// A result kept as text by an earlier version of the program.
struct WrittenResult {
    QString what;
    QString result;
    QString reference;
    QString tolerance;
    QString note;
    bool operator==(const WrittenResult&) const = default;
};

struct MeasurementResult {
    ResultKind kind = ResultKind::Written;
    std::optional<Readout> readout; // none: the waveform, or nothing in particular
    int number = 0; // a step's number in its range, from 1
    TimeRange range;
    std::vector<ResultValue> values;
    std::vector<ResultValue> reference; // none: judged against nothing
    std::vector<ResultValue> tolerance; // half-widths (shown with ±)
    std::optional<bool> pass; // no verdict without a reference
    QString notMeasured; // why (part of) it could not be measured
    // What the figures do not say by themselves: why there is no verdict,
    // that a drift's interval holds 0.
    QString note;
    bool fromHandMarker = false; // timed from a marker set by hand
    std::optional<WrittenResult> written; // kind Written only

    bool operator==(const MeasurementResult& other) const;
};

// The unit of a quantity of a readout, from the readout table (UTF-8 there).
QString unitOf(Quantity quantity, std::optional<Readout> readout);

QJsonObject resultToJson(const MeasurementResult& result);
// Nothing when `object` is no result this program can read: neither one of
// its kinds nor the text an earlier version wrote.
std::optional<MeasurementResult> resultFromJson(const QJsonObject& object);

} // namespace analysis
