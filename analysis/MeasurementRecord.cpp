/*
 * Turns a range's automatic analysis results into text records, and moves those records to and
 * from JSON. automaticMeasurements writes records in a fixed order: one per step, then a single
 * Steps record only when no step was found but a reason was, then the rise and fall spreads, the
 * respiration, and one drift record per readout. Numbers get fixed decimals, and times become
 * whole milliseconds. In JSON an open end of a range is written as null, and reading sets only the
 * ends that are numbers.
 */
#include "analysis/MeasurementRecord.h"

#include "analysis/ResultsJson.h"

#include <cmath>

namespace analysis {

namespace {

QString number(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

// Seconds become whole milliseconds: 0.1234 s gives "123 ms".
QString ms(double seconds)
{
    return number(seconds * 1000, 0) + QStringLiteral(" ms");
}

// Any non-finite time, infinity included, becomes NaN, so measurementToJson needs only an isnan
// test to decide when to write null.
double timeOrNan(double t)
{
    return std::isfinite(t) ? t : std::nan("");
}

} // namespace

// Each open end is named on its own: an infinite from and a to of 12.5 give "start to 12.50 s".
QString rangeText(TimeRange range)
{
    if (!std::isfinite(range.from) && !std::isfinite(range.to))
        return QStringLiteral("whole run");
    const QString from
        = std::isfinite(range.from) ? number(range.from, 2) + QStringLiteral(" s") : QStringLiteral("start");
    const QString to = std::isfinite(range.to) ? number(range.to, 2) + QStringLiteral(" s") : QStringLiteral("end");
    return from + QStringLiteral(" to ") + to;
}

QString verdictText(std::optional<bool> pass)
{
    if (!pass)
        return QStringLiteral("-");
    return *pass ? QStringLiteral("pass") : QStringLiteral("FAIL");
}

std::vector<MeasurementRecord> automaticMeasurements(const RangeResults& results)
{
    std::vector<MeasurementRecord> records;
    int index = 0;
    for (const Step& step : results.steps) {
        ++index;
        MeasurementRecord r;
        // Steps are numbered from 1 in the order results.steps holds them.
        r.what = QStringLiteral("Step %1 (%2)")
                     .arg(index)
                     .arg(step.rising() ? QStringLiteral("rise") : QStringLiteral("fall"));
        r.range = {step.leavesS, step.reachesS};
        const QString kind = step.rising() ? QStringLiteral("rise") : QStringLiteral("fall");
        r.result = QStringLiteral("%1 to %2 mmHg, ").arg(number(step.levelBefore, 1), number(step.levelAfter, 1));
        // A step without a measurable time still reports its two levels, followed by the reason in
        // place of a time.
        if (!step.measurable()) {
            r.result += QStringLiteral("%1 time not measurable: %2")
                            .arg(kind, QString::fromStdString(step.notMeasurableReason));
        } else {
            r.result += QStringLiteral("%1 time %2").arg(kind, ms(step.responseS()));
            // When the step has a delay, the delay and the total response are appended, and the
            // note says the timing rests on a hand-set marker.
            if (const auto delay = step.delayS()) {
                r.result
                    += QStringLiteral(", delay %1, total response %2").arg(ms(*delay), ms(*step.totalResponseS()));
                r.note = QStringLiteral("from a marker set by hand: as exact as the hand");
            }
        }
        records.push_back(r);
    }
    // The Steps record stands in for the step list only when no step was found; when steps exist,
    // stepsNotMeasurable is not shown.
    if (results.steps.empty() && !results.stepsNotMeasurable.empty()) {
        MeasurementRecord r;
        r.what = QStringLiteral("Steps");
        r.range = results.range;
        r.result = QStringLiteral("not measurable: ") + QString::fromStdString(results.stepsNotMeasurable);
        records.push_back(r);
    }
    const auto spread = [&](const ResponseSpread& s, const QString& what) {
        // A spread is listed when at least two steps have a time or at least two lack one. For
        // example, count 1 and notMeasured 2 give the not-measurable text plus "; 2 steps without
        // a time (each says why)".
        if (s.count < 2 && s.notMeasured < 2)
            return;
        MeasurementRecord r;
        r.what = what;
        r.range = results.range;
        if (s.count >= 2)
            r.result = QStringLiteral("%1 steps, median %2, quartiles %3 to %4")
                           .arg(s.count)
                           .arg(ms(s.medianS), ms(s.lowerQuartileS), ms(s.upperQuartileS));
        else
            r.result = QStringLiteral("not measurable: fewer than two steps with a time");
        if (s.notMeasured > 0)
            r.result += QStringLiteral("; %1 steps without a time (each says why)").arg(s.notMeasured);
        records.push_back(r);
    };
    spread(results.stepSummary.rises, QStringLiteral("Rise times"));
    spread(results.stepSummary.falls, QStringLiteral("Fall times"));

    const RespirationResult& breath = results.respiration;
    // Respiration is listed when a counted rate exists or the readout had samples; its verdict
    // comes only from countedPass.
    if (breath.countedBpm || breath.readout.count > 0) {
        MeasurementRecord r;
        r.what = QStringLiteral("Respiration");
        r.range = results.range;
        QStringList parts;
        if (breath.readout.count > 0)
            parts << QStringLiteral("readout mean %1 bpm (%2 to %3)")
                         .arg(number(breath.readout.mean, 1), number(breath.readout.min, 0),
                              number(breath.readout.max, 0));
        // The reason for a missing count is given only when there is no counted rate; with
        // neither, only the readout part remains.
        if (breath.countedBpm)
            parts << QStringLiteral("counted %1 bpm from %2 breaths")
                         .arg(number(*breath.countedBpm, 2))
                         .arg(breath.breaths);
        else if (breath.whyNot)
            parts << QStringLiteral("counted rate ") + breath.whyNot->text();
        r.result = parts.join(QStringLiteral(", "));
        r.pass = breath.countedPass;
        records.push_back(r);
    }

    for (const ReadoutSummary& readout : results.readouts) {
        MeasurementRecord r;
        r.what = QStringLiteral("Drift of %1").arg(readoutKey(readout.readout));
        r.range = results.range;
        const QString unit = readout.drift.unit;
        r.result = QStringLiteral("mean %1%2, drift %3")
                       .arg(number(readout.stats.mean, 2), unit.isEmpty() ? QString() : QStringLiteral(" ") + unit,
                            driftText(readout.drift));
        records.push_back(r);
    }
    return records;
}

QJsonObject measurementToJson(const MeasurementRecord& record)
{
    QJsonObject o;
    o[QLatin1String("what")] = record.what;
    const double from = timeOrNan(record.range.from);
    const double to = timeOrNan(record.range.to);
    // Open ends become JSON null, since JSON holds no infinity or NaN.
    o[QLatin1String("from")] = std::isnan(from) ? QJsonValue() : QJsonValue(from);
    o[QLatin1String("to")] = std::isnan(to) ? QJsonValue() : QJsonValue(to);
    o[QLatin1String("result")] = record.result;
    o[QLatin1String("reference")] = record.reference;
    o[QLatin1String("tolerance")] = record.tolerance;
    // A missing verdict is written as null rather than left out, so every object has the same
    // keys.
    o[QLatin1String("pass")] = record.pass ? QJsonValue(*record.pass) : QJsonValue();
    o[QLatin1String("note")] = record.note;
    return o;
}

std::optional<MeasurementRecord> measurementFromJson(const QJsonObject& o)
{
    // Only what and result are required; every other field falls back to empty or unset when it is
    // missing or of the wrong type.
    if (!o.value(QLatin1String("what")).isString() || !o.value(QLatin1String("result")).isString())
        return std::nullopt;
    MeasurementRecord r;
    r.what = o.value(QLatin1String("what")).toString();
    r.result = o.value(QLatin1String("result")).toString();
    if (const QJsonValue from = o.value(QLatin1String("from")); from.isDouble())
        r.range.from = from.toDouble();
    if (const QJsonValue to = o.value(QLatin1String("to")); to.isDouble())
        r.range.to = to.toDouble();
    r.reference = o.value(QLatin1String("reference")).toString();
    r.tolerance = o.value(QLatin1String("tolerance")).toString();
    if (const QJsonValue pass = o.value(QLatin1String("pass")); pass.isBool())
        r.pass = pass.toBool();
    r.note = o.value(QLatin1String("note")).toString();
    return r;
}

QJsonArray measurementsToJson(const std::vector<MeasurementRecord>& records)
{
    QJsonArray array;
    for (const MeasurementRecord& r : records)
        array.append(measurementToJson(r));
    return array;
}

std::vector<MeasurementRecord> measurementsFromJson(const QJsonArray& array)
{
    std::vector<MeasurementRecord> records;
    // A non-object element turns into an empty object and fails the what/result test, so it is
    // skipped rather than failing the whole array.
    for (const QJsonValue& value : array) {
        if (auto r = measurementFromJson(value.toObject()))
            records.push_back(std::move(*r));
    }
    return records;
}

} // namespace analysis
