/*
 * Turns the recorded run into step verdicts. Each evaluate function cuts the stretch [fromS, toS]
 * out of the run, hands it to an analysis routine and builds an Evaluation: figures with their
 * limits, and a state. verdict sets that state to passed or failed by whether a failing reason was
 * collected, while notMeasurable leaves it at its default with the reason. Reasons from several
 * checks are joined with '; ' by addReason. watchedSeries resolves a readout by name and falls
 * back to an empty series for a name it does not know.
 */
#include "procedure/StepEvaluation.h"

#include "analysis/Accuracy.h"
#include "analysis/Drift.h"
#include "analysis/Respiration.h"
#include "analysis/Settling.h"
#include "analysis/Steps.h"
#include "protocol/ReadoutTable.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <sstream>

namespace procedure {

namespace {

using analysis::Series;

// Expects times sorted ascending, as the binary searches need; both ends are inclusive. Example:
// times 0, 1, 2, 3 sliced from 1 to 2 give begin 1 and end 3, so two points. If toS is below
// fromS, end can come before begin; the reserve size is clamped to zero and the loop adds nothing.
Series slice(std::span<const double> times, std::span<const double> values, double fromS, double toS)
{
    Series out;
    const auto begin = std::lower_bound(times.begin(), times.end(), fromS) - times.begin();
    const auto end = std::upper_bound(times.begin(), times.end(), toS) - times.begin();
    out.reserve(static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, end - begin)));
    for (auto i = begin; i < end; ++i)
        out.append(times[static_cast<std::size_t>(i)], values[static_cast<std::size_t>(i)]);
    return out;
}

Series sliceOf(const Series& s, double fromS, double toS)
{
    // The index range comes from analysis::indexRange. t and v are copied over the same indices so
    // their values stay paired.
    const analysis::IndexRange in = analysis::indexRange(s, {fromS, toS});
    Series out;
    out.t.assign(s.t.begin() + std::ptrdiff_t(in.begin), s.t.begin() + std::ptrdiff_t(in.end));
    out.v.assign(s.v.begin() + std::ptrdiff_t(in.begin), s.v.begin() + std::ptrdiff_t(in.end));
    return out;
}

const Series& readoutSeries(const analysis::RunInput& run, Readout readout)
{
    return run.readouts[readoutIndex(readout)];
}

// Fixed notation with the given decimals: number(12.34) is '12.3', and number(250, 0) is '250'.
std::string number(double v, int decimals = 1)
{
    std::ostringstream out;
    out.setf(std::ios::fixed);
    out.precision(decimals);
    out << v;
    return out.str();
}

analysis::GasReference gasReference(const Co2Level& level)
{
    return {level.value,
            level.unit == Co2Level::Unit::Percent ? analysis::GasReference::Unit::Percent
                                                  : analysis::GasReference::Unit::Mmhg};
}

analysis::Tolerance tolerance(const AccuracyTolerance& t)
{
    return {t.mmhg, t.percentOfReading};
}

// Callers build failing with addReason, so several failures reach the record as one reason.
Evaluation verdict(std::vector<Figure> figures, const std::string& failing)
{
    Evaluation e;
    e.figures = std::move(figures);
    e.state = failing.empty() ? StepState::Passed : StepState::Failed;
    e.reason = failing;
    return e;
}

// Leaves state at Evaluation's default, NotMeasurable. Figures stay empty unless the caller adds
// them.
Evaluation notMeasurable(std::string reason)
{
    Evaluation e;
    e.reason = std::move(reason);
    return e;
}

void addReason(std::string& reasons, const std::string& reason)
{
    reasons += (reasons.empty() ? "" : "; ") + reason;
}

} // namespace

Series watchedSeries(const std::string& readout, const analysis::RunInput& run, double fromS, double toS)
{
    // The waveform name is checked first and sliced on arrival times; each readout is then matched
    // by its table name.
    if (readout == kWaveformInfo.name)
        return slice(run.waveformArrivalS, run.waveformMmhg, fromS, toS);
    for (const ReadoutInfo& info : kReadoutTable) {
        if (info.name == readout)
            return sliceOf(readoutSeries(run, info.readout), fromS, toS);
    }
    return {};
}

Evaluation evaluateSettled(const SettleStep& step, const analysis::RunInput& run, double fromS, double toS)
{
    const Series series = watchedSeries(step.readout, run, fromS, toS);
    // With a holdS of 20 s, the analysis looks for a 15 s hold within bandMmhg.
    const analysis::SettlingResult settling
        // The live check counts a hold whose readings cover three quarters
        // of it (the first may come late); the level is found on the same.
        = analysis::measureSettling(series, fromS, {step.bandMmhg, step.holdS * 0.75});
    double level = 0;
    if (settling.finalLevel) {
        level = *settling.finalLevel;
    } else {
        // The step ends only once the readout held within the band for the
        // hold; fewer readings may cover that than the measurement asks
        // for, so the level is their mean.
        const Series held = watchedSeries(step.readout, run, toS - step.holdS, toS);
        if (held.v.empty())
            return notMeasurable(settling.whyNot ? settling.whyNot->reason.toStdString()
                                                 : std::string("the readout holds no level at the end of the span"));
        level = std::accumulate(held.v.begin(), held.v.end(), 0.0) / static_cast<double>(held.v.size());
    }
    Evaluation e;
    e.state = StepState::Passed;
    e.figures.push_back({"level", level, "mmHg", {}, {}});
    // Without a settling time, the whole span stands in, e.g. 45 s for a span from 10 to 55 s. The
    // figure carries longestS as its limit and is marked passing, and the state is Passed once a
    // level is found.
    e.figures.push_back({"settling time", settling.settlingS.value_or(toS - fromS), "s", step.longestS, true});
    return e;
}

Evaluation evaluateAccuracy(const AccuracyStep& step, const analysis::RunInput& run, double fromS, double toS)
{
    const analysis::TimeRange range{fromS, toS};
    const Series waveform = slice(run.waveformArrivalS, run.waveformMmhg, fromS, toS);
    const analysis::AccuracyResult r
        = analysis::measureAccuracy(readoutSeries(run, Readout::Etco2), waveform, readoutSeries(run, Readout::Pressure),
                                    range, gasReference(step.reference), tolerance(step.tolerance));
    if (!r.valid)
        return notMeasurable("no ambient pressure readings to turn the reference in % into mmHg");
    // Judged on etCO2 where it holds a level, else on the waveform.
    const bool onEtco2 = r.etco2.level.has_value();
    const analysis::ReadingAgreement& judged = onEtco2 ? r.etco2 : r.waveform;
    // A missing level or a missing overall pass makes the step not measurable. The reason comes
    // from the judged reading first, then from the whole result, then from a default.
    if (!judged.level || !r.pass) {
        const auto& why = judged.whyNot ? judged.whyNot : r.whyNot;
        return notMeasurable(why ? why->reason.toStdString()
                                 : std::string("no etCO2 readings and no waveform in the span"));
    }
    std::vector<Figure> figures;
    figures.push_back({"reference", r.referenceMmhg, "mmHg", {}, {}});
    figures.push_back({onEtco2 ? "etCO2" : "waveform", *judged.level, "mmHg", {}, {}});
    figures.push_back({"difference", judged.difference, "mmHg", r.limitMmhg, *r.pass});
    // When the step is judged on etCO2, the waveform level is added as an extra figure with no
    // limit or pass.
    if (onEtco2 && r.waveform.level)
        figures.push_back({"waveform", *r.waveform.level, "mmHg", {}, {}});
    return verdict(std::move(figures), *r.pass ? ""
                                              : "reads " + number(judged.difference) + " mmHg from the reference, "
                                                    "more than ±" + number(r.limitMmhg) + " mmHg");
}

Evaluation evaluateResponse(const ResponseStep& step, const analysis::RunInput& run, double fromS, double toS)
{
    // The response times want the board's own sample times, not the arrivals.
    const Series waveform = analysis::waveformOnBoardClock(run, {}, nullptr);
    std::vector<double> markers;
    // Only markers inside the step's span, ends included, guide the step finding.
    for (const double m : run.markersS) {
        if (m >= fromS && m <= toS)
            markers.push_back(m);
    }
    analysis::StepOptions options;
    options.minStepMmhg = step.minStepMmhg;
    const std::vector<analysis::Step> steps = analysis::findSteps(waveform, {fromS, toS}, options, markers);
    // Fewer steps than the expected switches is not measurable; when there are more, every one of
    // them is judged.
    if (static_cast<int>(steps.size()) < step.switches)
        return notMeasurable("found " + std::to_string(steps.size()) + " of " + std::to_string(step.switches)
                             + " gas switches in the waveform");

    std::vector<Figure> figures;
    std::string failing;
    std::string missing;
    int n = 0;
    for (const analysis::Step& s : steps) {
        // One counter numbers rises and falls together: rise 1, fall 2, rise 3.
        const std::string which = (s.rising() ? "rise " : "fall ") + std::to_string(++n);
        // Values in seconds are shown in ms. A missing value counts only when it has a limit, and
        // a figure without a limit is shown with no pass. Example: a rise time of 0.25 s against
        // 0.2 s records 250 ms over 200 ms, along with a failing reason.
        const auto judge = [&](const std::string& name, std::optional<double> value, std::optional<double> limitS) {
            if (!value) {
                if (limitS)
                    addReason(missing, which + ": no marker before the switch for the " + name);
                return;
            }
            const std::optional<bool> pass = limitS ? std::optional<bool>(*value <= *limitS) : std::nullopt;
            figures.push_back({which + " " + name, *value * 1000.0, "ms",
                               limitS ? std::optional<double>(*limitS * 1000.0) : std::nullopt, pass});
            if (pass == false)
                addReason(failing, which + " " + name + " " + number(*value * 1000.0, 0) + " ms is over "
                                       + number(*limitS * 1000.0, 0) + " ms");
        };
        if (!s.measurable()) {
            addReason(missing, which + ": " + s.notMeasurableReason);
            continue;
        }
        judge(s.rising() ? "rise time" : "fall time", s.measuredResponseS(),
              s.rising() ? step.riseLimitS : step.fallLimitS);
        judge("delay", s.delayS(), step.delayLimitS);
        judge("total response", s.totalResponseS(), step.totalLimitS);
    }
    // A failure outranks anything missing: the step fails even if other figures could not be
    // measured. Only when nothing failed do the missing ones make it not measurable, and the
    // figures found are kept.
    if (!failing.empty())
        return verdict(std::move(figures), failing);
    if (!missing.empty()) {
        Evaluation e = notMeasurable(missing);
        e.figures = std::move(figures);
        return e;
    }
    return verdict(std::move(figures), "");
}

Evaluation evaluateRespiration(const RespirationStep& step, const analysis::RunInput& run, double fromS, double toS)
{
    // On the board's clock: bytes that arrive in bunches (a busy machine, a
    // batched read) are not gaps, and breaths are never counted across a
    // real one.
    const Series waveform = analysis::waveformOnBoardClock(run, {}, nullptr);
    analysis::RespirationOptions options;
    options.referenceBpm = step.rateBpm;
    options.toleranceBpm = step.toleranceBpm;
    const analysis::RespirationResult r = analysis::measureRespiration(
        waveform, readoutSeries(run, Readout::Respiration), {fromS, toS}, options);
    // Both a counted rate and at least one readout are needed before anything is judged.
    if (!r.countedBpm)
        return notMeasurable(r.whyNot ? r.whyNot->reason.toStdString()
                                      : std::string("fewer than two breaths in the waveform"));
    if (r.readout.count == 0)
        return notMeasurable("no respiration readings in the span");

    std::vector<Figure> figures;
    std::string failing;
    // Each rate figure carries the tolerance as its limit, together with the analysis's own pass.
    figures.push_back({"respiration readout", r.readout.mean, "/min", step.toleranceBpm, r.readoutPass});
    figures.push_back({"counted rate", *r.countedBpm, "/min", step.toleranceBpm, r.countedPass});
    if (r.readoutPass == false)
        addReason(failing, "the board reads " + number(r.readout.mean) + " /min against " + number(step.rateBpm)
                               + " ± " + number(step.toleranceBpm) + " /min");
    if (r.countedPass == false)
        addReason(failing, "the waveform breathes " + number(*r.countedBpm) + " /min against "
                               + number(step.rateBpm) + " ± " + number(step.toleranceBpm) + " /min");
    // The etCO2 check runs last. If it cannot be made, it returns not measurable and drops the
    // rate figures and any rate failure already collected.
    if (step.etco2Reference) {
        const analysis::AccuracyResult a
            = analysis::measureAccuracy(readoutSeries(run, Readout::Etco2), {}, readoutSeries(run, Readout::Pressure),
                                        {fromS, toS}, gasReference(*step.etco2Reference), tolerance(step.etco2Tolerance));
        if (!a.valid || !a.etco2.level || !a.etco2.pass)
            return notMeasurable(a.etco2.whyNot ? a.etco2.whyNot->reason.toStdString()
                                                : std::string("no etCO2 (or pressure) readings to judge etCO2 against its reference"));
        figures.push_back({"etCO2 difference", a.etco2.difference, "mmHg", a.limitMmhg, *a.etco2.pass});
        if (!*a.etco2.pass)
            addReason(failing, "etCO2 reads " + number(a.etco2.difference) + " mmHg from the reference, more than ±"
                                   + number(a.limitMmhg) + " mmHg");
    }
    return verdict(std::move(figures), failing);
}

Evaluation evaluateDrift(const DriftStep& step, const analysis::RunInput& run, double fromS, double toS)
{
    const Series series = watchedSeries(step.readout, run, fromS, toS);
    analysis::DriftOptions options;
    // Options come from the matching readout-table entry; the waveform name, or a name not in the
    // table, keeps the default DriftOptions.
    for (const ReadoutInfo& info : kReadoutTable) {
        if (info.name == step.readout)
            options = analysis::driftOptionsFor(info.readout);
    }
    const analysis::DriftResult d = analysis::measureDrift(series, {fromS, toS}, options);
    if (!d.valid)
        return notMeasurable(d.whyNot ? d.whyNot->reason.toStdString()
                                      : "fewer than two readings of " + step.readout + " in the span");
    // The whole 95 % interval of the slope must lie within the limit.
    const double worst = std::max(std::abs(d.perHourLow), std::abs(d.perHourHigh));
    const bool pass = worst <= step.limitPerHour;
    // The unit per hour comes from the drift result and labels all three figures.
    const std::string unit = d.unitPerHour().toStdString();
    std::vector<Figure> figures;
    figures.push_back({"drift", d.perHour, unit, step.limitPerHour, pass});
    figures.push_back({"95 % interval, low", d.perHourLow, unit, {}, {}});
    figures.push_back({"95 % interval, high", d.perHourHigh, unit, {}, {}});
    return verdict(std::move(figures), pass ? ""
                                            : "drifts " + number(d.perHour, 2) + " " + unit + " (95 % interval "
                                                  + number(d.perHourLow, 2) + " to " + number(d.perHourHigh, 2)
                                                  + "), beyond ±" + number(step.limitPerHour, 2) + " " + unit);
}

} // namespace procedure
