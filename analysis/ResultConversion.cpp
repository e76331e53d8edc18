#include "analysis/ResultConversion.h"

namespace analysis {

namespace {

ResultValue level(const QString& label, double value, std::optional<Readout> readout)
{
    return {label, value, Quantity::Level, readout};
}

ResultValue timed(const QString& label, double seconds, Quantity quantity = Quantity::Milliseconds)
{
    return {label, seconds, quantity, std::nullopt};
}

ResultValue count(const QString& label, double n)
{
    return {label, n, Quantity::Count, std::nullopt};
}

} // namespace

MeasurementResult stepResult(const Step& step, int number)
{
    MeasurementResult r;
    r.kind = step.rising() ? ResultKind::Rise : ResultKind::Fall;
    r.number = number;
    r.range = {step.leavesS, step.reachesS};
    r.values = {level(QStringLiteral("from"), step.levelBefore, std::nullopt),
                level(QStringLiteral("to"), step.levelAfter, std::nullopt),
                timed(step.rising() ? QStringLiteral("rise time") : QStringLiteral("fall time"), step.responseS())};
    if (const auto delay = step.delayS()) {
        r.values.push_back(timed(QStringLiteral("delay"), *delay));
        r.values.push_back(timed(QStringLiteral("total response"), *step.totalResponseS()));
        r.fromHandMarker = true;
    }
    return r;
}

MeasurementResult noStepResult(TimeRange range)
{
    MeasurementResult r;
    r.kind = ResultKind::NoStep;
    r.range = range;
    r.notMeasured = QStringLiteral("no step found");
    return r;
}

std::optional<MeasurementResult> spreadResult(const ResponseSpread& s, bool rises, TimeRange range)
{
    if (s.count < 2)
        return std::nullopt;
    MeasurementResult r;
    r.kind = rises ? ResultKind::RiseTimes : ResultKind::FallTimes;
    r.range = range;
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
    if (percent)
        r.reference.push_back({QStringLiteral("gas"), reference.value, Quantity::Percent, std::nullopt});
    r.tolerance = {level(QStringLiteral("fixed"), tolerance.mmhg, Readout::Etco2),
                   {QStringLiteral("of the reference"), tolerance.percentOfReference, Quantity::Percent, std::nullopt}};
    if (!a.valid) {
        if (!percent)
            r.reference.push_back(level(QString(), reference.value, Readout::Etco2));
        r.notMeasured = QStringLiteral("no reference in mmHg: a % needs pressure readings in the range");
        return r;
    }
    r.reference.push_back(level(percent ? QStringLiteral("that is") : QString(), a.referenceMmhg, Readout::Etco2));
    if (percent && a.pressureMmhg)
        r.reference.push_back(level(QStringLiteral("at ambient pressure"), *a.pressureMmhg, Readout::Pressure));
    r.tolerance.push_back(level(QStringLiteral("in all"), a.limitMmhg, Readout::Etco2));
    if (a.etco2.stats.count > 0) {
        r.values.push_back(level(QStringLiteral("etCO2 mean"), a.etco2.stats.mean, Readout::Etco2));
        r.values.push_back(level(QStringLiteral("sd"), a.etco2.stats.sd, Readout::Etco2));
        r.values.push_back(level(QStringLiteral("difference"), a.etco2.difference, Readout::Etco2));
    }
    if (a.waveform.stats.count > 0) {
        r.values.push_back(level(QStringLiteral("waveform mean"), a.waveform.stats.mean, std::nullopt));
        r.values.push_back(level(QStringLiteral("sd"), a.waveform.stats.sd, std::nullopt));
        r.values.push_back(level(QStringLiteral("difference"), a.waveform.difference, std::nullopt));
    }
    if (r.values.empty())
        r.notMeasured = QStringLiteral("no readings in the range");
    else
        r.pass = a.pass;
    return r;
}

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
    } else {
        r.notMeasured = QStringLiteral("fewer than two breaths counted");
    }
    if (options.referenceBpm) {
        r.reference = {level(QString(), *options.referenceBpm, Readout::Respiration)};
        r.tolerance = {level(QString(), options.toleranceBpm, Readout::Respiration)};
    }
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
    if (!s.valid) {
        r.notMeasured = QStringLiteral("no readings after the start");
        return r;
    }
    if (s.settlingS)
        r.values.push_back(timed(QStringLiteral("settled after"), *s.settlingS, Quantity::Seconds));
    else
        r.notMeasured = QStringLiteral("not settled");
    r.values.push_back(level(QStringLiteral("final level"), s.finalLevel, readout));
    return r;
}

MeasurementResult driftResult(const DriftResult& d, Readout readout, const Moments* stats, TimeRange range)
{
    MeasurementResult r;
    r.kind = ResultKind::Drift;
    r.readout = readout;
    r.range = range;
    if (!d.valid) {
        r.notMeasured = QStringLiteral("fewer than two readings");
        return r;
    }
    if (stats && stats->count > 0)
        r.values.push_back(level(QStringLiteral("mean"), stats->mean, readout));
    r.values.push_back({QStringLiteral("drift"), d.perHour, Quantity::PerHour, readout});
    r.values.push_back({QStringLiteral("R\u00B2"), d.r2, Quantity::Ratio, std::nullopt});
    r.values.push_back(timed(QStringLiteral("over"), d.spanS, Quantity::Seconds));
    return r;
}

std::vector<MeasurementResult> stepMeasurements(const RangeResults& results)
{
    std::vector<MeasurementResult> out;
    int number = 0;
    for (const Step& step : results.steps)
        out.push_back(stepResult(step, ++number));
    if (auto rises = spreadResult(results.stepSummary.rises, true, results.range))
        out.push_back(std::move(*rises));
    if (auto falls = spreadResult(results.stepSummary.falls, false, results.range))
        out.push_back(std::move(*falls));
    if (out.empty())
        out.push_back(noStepResult(results.range));
    return out;
}

std::vector<MeasurementResult> automaticMeasurements(const RangeResults& results)
{
    std::vector<MeasurementResult> out;
    if (!results.steps.empty())
        out = stepMeasurements(results);
    const RespirationResult& breath = results.respiration;
    if (breath.countedBpm || breath.readout.count > 0)
        out.push_back(respirationResult(breath, {}, results.range));
    for (const ReadoutSummary& readout : results.readouts) {
        if (readout.drift.valid)
            out.push_back(driftResult(readout.drift, readout.readout, &readout.stats, results.range));
    }
    return out;
}

} // namespace analysis
