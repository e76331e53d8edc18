/*
 * Turns each algorithm's result struct into a MeasurementResult: a kind, a range, labelled values
 * with their quantity and readout, the reference and tolerance, a pass verdict and, where nothing
 * could be measured, only a reason in `notMeasured`. The small helpers at the top fix each value's
 * quantity, so the per-algorithm functions only choose labels and order. stepMeasurements and
 * automaticMeasurements gather a range's results in a fixed order: the steps, then the rise
 * spread, the fall spread, the respiration and one drift per readout.
 */
#include "analysis/ResultConversion.h"

#include <QStringList>

namespace analysis {

namespace {

ResultValue level(const QString& label, double value, std::optional<Readout> readout)
{
    return {label, value, Quantity::Level, readout};
}

// Takes seconds, though the quantity defaults to Milliseconds; the quantity tells the display how
// to show the value.
ResultValue timed(const QString& label, double seconds, Quantity quantity = Quantity::Milliseconds)
{
    return {label, seconds, quantity, std::nullopt};
}

ResultValue count(const QString& label, double n)
{
    return {label, n, Quantity::Count, std::nullopt};
}

// "not measurable: " and why, or just that where no reason was given.
QString notMeasurableText(const std::optional<NotMeasurable>& why)
{
    return why ? why->text() : QStringLiteral("not measurable");
}

} // namespace

// Values come in a fixed order: from, to, then the rise or fall time, then delay and total
// response only when a hand marker gave the step a delay.
MeasurementResult stepResult(const Step& step, int number)
{
    MeasurementResult r;
    r.kind = step.rising() ? ResultKind::Rise : ResultKind::Fall;
    r.number = number;
    r.range = {step.leavesS, step.reachesS};
    // The two levels are added before the measurable check, so a step without a time still reports
    // where it went from and to.
    r.values = {level(QStringLiteral("from"), step.levelBefore, std::nullopt),
                level(QStringLiteral("to"), step.levelAfter, std::nullopt)};
    // A level the noise leaves uncertain by more than its tolerance says so.
    if (!step.levelNote.empty())
        r.note = QString::fromStdString(step.levelNote);
    // The levels hold either way; the times only where the step says so.
    if (!step.measurable()) {
        r.notMeasured = (step.rising() ? QStringLiteral("rise time not measurable: ")
                                       : QStringLiteral("fall time not measurable: "))
            + QString::fromStdString(step.notMeasurableReason);
        return r;
    }
    r.values.push_back(
        timed(step.rising() ? QStringLiteral("rise time") : QStringLiteral("fall time"), step.responseS()));
    // A delay turns the step into a hand-marker result, with delay and total response after the
    // rise or fall time.
    if (const auto delay = step.delayS()) {
        r.values.push_back(timed(QStringLiteral("delay"), *delay));
        r.values.push_back(timed(QStringLiteral("total response"), *step.totalResponseS()));
        r.fromHandMarker = true;
    }
    return r;
}

MeasurementResult noStepResult(TimeRange range, const std::string& why)
{
    MeasurementResult r;
    r.kind = ResultKind::NoStep;
    r.range = range;
    r.notMeasured = why.empty() ? QStringLiteral("no step found")
                                : QStringLiteral("not measurable: ") + QString::fromStdString(why);
    return r;
}

// Returns nothing only when both counts are below two. With count 1 and notMeasured 3, it returns
// a result with no values whose text reads "not measurable: fewer than two steps with a time; 3
// steps without a time (each says why)".
std::optional<MeasurementResult> spreadResult(const ResponseSpread& s, bool rises, TimeRange range)
{
    if (s.count < 2 && s.notMeasured < 2)
        return std::nullopt;
    MeasurementResult r;
    r.kind = rises ? ResultKind::RiseTimes : ResultKind::FallTimes;
    r.range = range;
    if (s.notMeasured > 0)
        r.notMeasured = QStringLiteral("%1 steps without a time (each says why)").arg(s.notMeasured);
    // This branch is reached only with notMeasured of at least two, so the text appended after the
    // semicolon is never empty.
    if (s.count < 2) {
        r.notMeasured = QStringLiteral("not measurable: fewer than two steps with a time; ") + r.notMeasured;
        return r;
    }
    // With two or more timed steps, the values are listed and any untimed steps are still reported
    // in `notMeasured` beside them.
    r.values = {count(QStringLiteral("steps"), double(s.count)), timed(QStringLiteral("median"), s.medianS),
                timed(QStringLiteral("lower quartile"), s.lowerQuartileS),
                timed(QStringLiteral("upper quartile"), s.upperQuartileS), timed(QStringLiteral("minimum"), s.minS),
                timed(QStringLiteral("maximum"), s.maxS)};
    return r;
}

MeasurementResult accuracyResult(const AccuracyResult& a, GasReference reference, Tolerance tolerance,
                                 TimeRange range)
{
    MeasurementResult r;
    r.kind = ResultKind::Accuracy;
    r.readout = Readout::Etco2;
    r.range = range;
    const bool percent = reference.unit == GasReference::Unit::Percent;
    // For a gas given in percent, the percent value comes first and the converted mmHg follows as
    // "that is"; for a reference already in mmHg, the mmHg value stands alone.
    if (percent)
        r.reference.push_back({QStringLiteral("gas"), reference.value, Quantity::Percent, std::nullopt});
    r.tolerance = {level(QStringLiteral("fixed"), tolerance.mmhg, Readout::Etco2),
                   {QStringLiteral("of the reference"), tolerance.percentOfReference, Quantity::Percent, std::nullopt}};
    // When invalid, a percent reference lists only the gas, since no mmHg conversion exists; an
    // mmHg reference still shows its value.
    if (!a.valid) {
        if (!percent)
            r.reference.push_back(level(QString(), reference.value, Readout::Etco2));
        r.notMeasured = notMeasurableText(a.whyNot);
        return r;
    }
    r.reference.push_back(level(percent ? QStringLiteral("that is") : QString(), a.referenceMmhg, Readout::Etco2));
    if (percent && a.pressureMmhg)
        r.reference.push_back(level(QStringLiteral("at ambient pressure"), *a.pressureMmhg, Readout::Pressure));
    // The combined limit is added only when the result is valid; the fixed and percentage parts
    // are listed either way.
    r.tolerance.push_back(level(QStringLiteral("in all"), a.limitMmhg, Readout::Etco2));

    // Each reading as judged: its level and difference, or why it could
    // not be judged.
    QStringList notJudged;
    // Readings with no samples are skipped silently. Readings that have samples but no level are
    // collected in notJudged. The others add their level, an sd when there is more than one
    // reading and averages are used, then their difference.
    const auto agreement = [&](const QString& name, const ReadingAgreement& g, std::optional<Readout> readout) {
        if (g.stats.count == 0)
            return;
        if (!g.level) {
            notJudged << name + QLatin1Char(' ') + notMeasurableText(g.whyNot);
            return;
        }
        if (g.basis == ReadingAgreement::Basis::ExpiratoryPlateaus) {
            r.values.push_back(level(name + QStringLiteral(" expiratory plateaus"), *g.level, readout));
        } else {
            r.values.push_back(level(name + QStringLiteral(" mean"), *g.level, readout));
            if (g.stats.count > 1)
                r.values.push_back(level(QStringLiteral("sd"), g.stats.sd, readout));
        }
        r.values.push_back(level(QStringLiteral("difference"), g.difference, readout));
    };
    agreement(QStringLiteral("etCO2"), a.etco2, Readout::Etco2);
    agreement(QStringLiteral("waveform"), a.waveform, std::nullopt);
    // When neither reading had any samples, a NoSamples reason is given so the result is never
    // left with no values and no explanation.
    if (r.values.empty() && notJudged.isEmpty())
        notJudged << NotMeasurable{Unmeasurable::NoSamples, QStringLiteral("no readings in the range")}.text();
    r.notMeasured = notJudged.join(QStringLiteral("; "));
    // The verdict is copied even when no reading was judged; a failed verdict that carries a
    // reason gets a note saying it is no verdict.
    r.pass = a.pass;
    if (!a.pass && a.whyNot)
        r.note = QStringLiteral("no verdict: ") + a.whyNot->reason;
    return r;
}

// The readout statistics and the counted rate are listed independently, so either can appear
// without the other.
MeasurementResult respirationResult(const RespirationResult& b, const RespirationOptions& options, TimeRange range)
{
    MeasurementResult r;
    r.kind = ResultKind::Respiration;
    r.readout = Readout::Respiration;
    r.range = range;
    if (b.readout.count > 0) {
        r.values.push_back(level(QStringLiteral("readout mean"), b.readout.mean, Readout::Respiration));
        r.values.push_back(level(QStringLiteral("minimum"), b.readout.min, Readout::Respiration));
        r.values.push_back(level(QStringLiteral("maximum"), b.readout.max, Readout::Respiration));
    }
    if (b.countedBpm) {
        r.values.push_back(level(QStringLiteral("counted"), *b.countedBpm, Readout::Respiration));
        r.values.push_back(count(QStringLiteral("breaths"), double(b.breaths)));
        // The gap time is shown with one decimal, for example 12.34 s appears as 12.3.
        if (b.gapsLeftOut > 0)
            r.note = QStringLiteral("counted between %1 gap(s) in the arrivals (%2 s in all), which are left out")
                         .arg(b.gapsLeftOut)
                         .arg(b.gapTimeS, 0, 'f', 1);
    } else {
        r.notMeasured = QStringLiteral("counted rate ") + notMeasurableText(b.whyNot);
    }
    if (options.referenceBpm) {
        r.reference = {level(QString(), *options.referenceBpm, Readout::Respiration)};
        r.tolerance = {level(QString(), options.toleranceBpm, Readout::Respiration)};
    }
    // A verdict is set only when the counted rate was judged. A missing readout verdict counts as
    // a pass, so counted true with readout false gives false, while counted true with no readout
    // verdict gives true.
    if (b.countedPass)
        r.pass = *b.countedPass && b.readoutPass.value_or(true);
    return r;
}

MeasurementResult settlingResult(const SettlingResult& s, Readout readout, double band, bool fromHandMarker,
                                 TimeRange range)
{
    MeasurementResult r;
    r.kind = ResultKind::Settling;
    r.readout = readout;
    r.range = range;
    r.tolerance = {level(QStringLiteral("band"), band, readout)};
    r.fromHandMarker = fromHandMarker;
    // Both the settling time and the final level are needed; if either is missing, only the reason
    // is shown.
    if (!s.settlingS || !s.finalLevel) {
        r.notMeasured = notMeasurableText(s.whyNot);
        return r;
    }
    if (s.inBandFromStart) {
        // Nothing to time: the first reading after the start is in the band.
        r.values = {level(QStringLiteral("within the band from the start, at"), *s.finalLevel, readout)};
    } else if (s.unseenUntilS) {
        // The first reading came late and already in the band: it settled
        // at that reading or before.
        r.values = {timed(QStringLiteral("settled after at most"), *s.settlingS, Quantity::Seconds),
                    level(QStringLiteral("final level"), *s.finalLevel, readout),
                    timed(QStringLiteral("no readings from the start until"), *s.unseenUntilS, Quantity::Seconds)};
    } else {
        r.values = {timed(QStringLiteral("settled after"), *s.settlingS, Quantity::Seconds),
                    level(QStringLiteral("final level"), *s.finalLevel, readout)};
    }
    return r;
}

// `stats` may be null, or have no samples; the mean is then left out and the drift values still
// appear.
MeasurementResult driftResult(const DriftResult& d, Readout readout, const Moments* stats, TimeRange range)
{
    MeasurementResult r;
    r.kind = ResultKind::Drift;
    r.readout = readout;
    r.range = range;
    if (!d.valid) {
        r.notMeasured = notMeasurableText(d.whyNot);
        return r;
    }
    if (stats && stats->count > 0)
        r.values.push_back(level(QStringLiteral("mean"), stats->mean, readout));
    r.values.push_back({QStringLiteral("drift"), d.perHour, Quantity::PerHour, readout});
    r.values.push_back({QStringLiteral("95 % interval from"), d.perHourLow, Quantity::PerHour, readout});
    r.values.push_back({QStringLiteral("to"), d.perHourHigh, Quantity::PerHour, readout});
    r.values.push_back({QStringLiteral("R\u00B2"), d.r2, Quantity::Ratio, std::nullopt});
    r.values.push_back(timed(QStringLiteral("over"), d.spanS, Quantity::Seconds));
    // A note is added when the 95 % interval spans zero, for example from -0.2 to 0.5 per hour.
    if (d.perHourLow <= 0 && d.perHourHigh >= 0)
        r.note = QStringLiteral("no drift shown: the interval holds 0");
    return r;
}

std::vector<MeasurementResult> stepMeasurements(const RangeResults& results)
{
    std::vector<MeasurementResult> out;
    int number = 0;
    // Steps are numbered from 1, in the order the search returned them.
    for (const Step& step : results.steps)
        out.push_back(stepResult(step, ++number));
    if (auto rises = spreadResult(results.stepSummary.rises, true, results.range))
        out.push_back(std::move(*rises));
    if (auto falls = spreadResult(results.stepSummary.falls, false, results.range))
        out.push_back(std::move(*falls));
    // Only a range with no steps and no spread of two or more gets the single no-step result,
    // carrying the search's reason or "no step found".
    if (out.empty())
        out.push_back(noStepResult(results.range, results.stepsNotMeasurable));
    return out;
}

std::vector<MeasurementResult> automaticMeasurements(const RangeResults& results)
{
    std::vector<MeasurementResult> out;
    // The steps (a report may have taken them out for a table of their
    // own, leaving their spread) or why none could be measured.
    const StepRunSummary& spread = results.stepSummary;
    // Spread counts are checked as well as the step list, because a report may have taken the
    // steps out and left only their spread.
    const bool anySteps = !results.steps.empty() || spread.rises.count + spread.rises.notMeasured > 0
        || spread.falls.count + spread.falls.notMeasured > 0;
    if (anySteps || !results.stepsNotMeasurable.empty())
        out = stepMeasurements(results);
    const RespirationResult& breath = results.respiration;
    // Respiration is converted with default options, so no reference or tolerance is listed here;
    // any verdict comes from the result's own pass flags.
    if (breath.countedBpm || breath.readout.count > 0)
        out.push_back(respirationResult(breath, {}, results.range));
    // Every readout with values gets its drift, or why there is none.
    for (const ReadoutSummary& readout : results.readouts)
        out.push_back(driftResult(readout.drift, readout.readout, &readout.stats, results.range));
    return out;
}

} // namespace analysis
