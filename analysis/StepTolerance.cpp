/*
 * Sets pass or fail on step results from the limits of a StepTolerance. limitsFor maps each result
 * kind to its labelled values and their limits, limitLabel words each limit for the reference, and
 * judgeSteps compares the values against them.
 */
#include "analysis/StepTolerance.h"

#include <utility>

namespace analysis {

namespace {

// Which limit a value of a step result is judged by: its label (as
// ResultConversion names the values) and the limit.
struct LimitOf {
    QString label;
    std::optional<double> limit;
};

// Rise and fall results are judged on three values each, and the spreads only on their maximum.
// Any other kind gets no limits, so it stays unjudged.
std::vector<LimitOf> limitsFor(ResultKind kind, const StepTolerance& t)
{
    const QString delay = QStringLiteral("delay");
    const QString total = QStringLiteral("total response");
    switch (kind) {
    case ResultKind::Rise:
        return {{QStringLiteral("rise time"), t.maxRiseS}, {delay, t.maxDelayS}, {total, t.maxTotalS}};
    case ResultKind::Fall:
        return {{QStringLiteral("fall time"), t.maxFallS}, {delay, t.maxDelayS}, {total, t.maxTotalS}};
    case ResultKind::RiseTimes: return {{QStringLiteral("maximum"), t.maxRiseS}};
    case ResultKind::FallTimes: return {{QStringLiteral("maximum"), t.maxFallS}};
    default: return {};
    }
}

QString limitLabel(ResultKind kind, const QString& label)
{
    if (kind == ResultKind::RiseTimes)
        return QStringLiteral("rise times \u2264");
    if (kind == ResultKind::FallTimes)
        return QStringLiteral("fall times \u2264");
    return label + QStringLiteral(" \u2264");
}

} // namespace

void judgeSteps(std::vector<MeasurementResult>& results, const StepTolerance& tolerance)
{
    if (!tolerance.any())
        return;
    for (MeasurementResult& r : results) {
        if (r.pass || !r.reference.empty())
            continue; // judged already, against something else
        std::optional<bool> pass;
        std::vector<ResultValue> reference;
        for (const LimitOf& l : limitsFor(r.kind, tolerance)) {
            if (!l.limit)
                continue;
            for (const ResultValue& v : r.values) {
                if (v.label != l.label)
                    continue;
                reference.push_back({limitLabel(r.kind, l.label), *l.limit, Quantity::Milliseconds, std::nullopt});
                // value_or(true) starts the verdict at pass on the first matched value. Any later
                // value over its limit makes it false, and it stays false.
                pass = pass.value_or(true) && v.value <= *l.limit;
            }
        }
        // No limit that is set matched any value label, so the result keeps no verdict and no
        // reference.
        if (!pass)
            continue;
        r.reference = std::move(reference);
        r.pass = pass;
    }
}

} // namespace analysis
