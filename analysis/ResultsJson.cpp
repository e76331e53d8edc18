/*
 * Writes a run's analysis results as a JSON object for scripts. The formatting helpers round every
 * number to a fixed precision and write JSON null where a value is unknown, so a key is present
 * either way. Where a figure is missing, addReason adds a sentence and a key that scripts can
 * read. The list helper caps how many plateaus, steps and clock segments are written one by one,
 * while separate count fields always give the totals.
 */
#include "analysis/ResultsJson.h"

#include "protocol/ReadoutTable.h"

#include <QJsonArray>

#include <cmath>
#include <optional>

namespace analysis {

namespace {

// Milliseconds, to the microsecond.
double ms(double seconds)
{
    // Rounds to whole microseconds before converting: 0.0123456 s becomes 12345.6, rounds to 12346
    // µs, and is written as 12.346 ms.
    return std::round(seconds * 1e6) / 1e3;
}

// Times and values to a precision that says everything and reads well.
double rounded(double v, int decimals = 4)
{
    // With the default 4 decimals, 1.23456 becomes 12345.6, rounds to 12346, and is divided back
    // to 1.2346.
    const double scale = std::pow(10.0, decimals);
    return std::round(v * scale) / scale;
}

QJsonValue time(double s)
{
    // Non-finite times are written as null, since JSON has no representation for infinity or NaN.
    // Times are kept to microseconds.
    return std::isfinite(s) ? QJsonValue(rounded(s, 6)) : QJsonValue(QJsonValue::Null);
}

QJsonValue orNull(const std::optional<double>& v, int decimals = 4)
{
    return v ? QJsonValue(rounded(*v, decimals)) : QJsonValue(QJsonValue::Null);
}

QJsonValue msOrNull(bool known, double seconds)
{
    return known ? QJsonValue(ms(seconds)) : QJsonValue(QJsonValue::Null);
}

// A result that is missing says why: a sentence and a key for scripts.
void addReason(QJsonObject& o, const std::optional<NotMeasurable>& why)
{
    if (!why)
        return;
    // The readable sentence goes in "reason" and a stable key for the cause goes in "reasonCode".
    o.insert("reason", why->reason);
    o.insert("reasonCode", unmeasurableKey(why->cause));
}

QJsonObject momentsJson(const Moments& m)
{
    const bool any = m.count > 0;
    // sd needs at least two samples; mean, min and max need one. Otherwise they are written as
    // null, and a zero-sample result also gets a NoSamples reason.
    QJsonObject o{{"count", static_cast<qint64>(m.count)},
                  {"mean", any ? QJsonValue(rounded(m.mean)) : QJsonValue(QJsonValue::Null)},
                  {"sd", m.count > 1 ? QJsonValue(rounded(m.sd)) : QJsonValue(QJsonValue::Null)},
                  {"min", any ? QJsonValue(rounded(m.min)) : QJsonValue(QJsonValue::Null)},
                  {"max", any ? QJsonValue(rounded(m.max)) : QJsonValue(QJsonValue::Null)}};
    if (!any)
        addReason(o, NotMeasurable{Unmeasurable::NoSamples, QStringLiteral("no samples in the range")});
    return o;
}

QJsonObject spreadJson(const ResponseSpread& s, const QString& none)
{
    const bool any = s.count > 0;
    QJsonObject o{{"count", static_cast<qint64>(s.count)},
                  {"notMeasured", static_cast<qint64>(s.notMeasured)},
                  {"medianMs", msOrNull(any, s.medianS)},
                  {"lowerQuartileMs", msOrNull(any, s.lowerQuartileS)},
                  {"upperQuartileMs", msOrNull(any, s.upperQuartileS)},
                  {"minMs", msOrNull(any, s.minS)},
                  {"maxMs", msOrNull(any, s.maxS)}};
    // `none` supplies the reason text, so rises and falls can each say which kind was not found.
    if (!any)
        addReason(o, NotMeasurable{Unmeasurable::NoSamples, none});
    return o;
}

QJsonObject plateauJson(const Plateau& p)
{
    return {
        {"start", time(p.startS)}, {"end", time(p.endS)}, {"level", rounded(p.level)}, {"stats", momentsJson(p.stats)}};
}

QJsonObject stepJson(const Step& s)
{
    QJsonObject o{{"direction", s.rising() ? "rise" : "fall"},
                  {"levelBefore", rounded(s.levelBefore)},
                  {"levelAfter", rounded(s.levelAfter)},
                  {"size", rounded(s.size)},
                  {"levelUncertainty", rounded(s.levelUncertaintyMmhg)},
                  {"leaves", time(s.leavesS)},
                  {"reaches", time(s.reachesS)},
                  {"at10", time(s.at10S)},
                  {"at90", time(s.at90S)},
                  {"responseMs", s.measurable() ? QJsonValue(ms(s.responseS())) : QJsonValue(QJsonValue::Null)},
                  {"noise", rounded(s.noiseMmhg)}};
    if (!s.levelNote.empty())
        o.insert("levelNote", QString::fromStdString(s.levelNote));
    if (s.measurable())
        o.insert("uncertaintyMs", ms(s.uncertaintyS));
    else
        o.insert("notMeasurable", QString::fromStdString(s.notMeasurableReason));
    // Delay and total response are read only when the step has a marker.
    if (s.markerS) {
        o.insert("marker", time(*s.markerS));
        o.insert("delayMs", ms(*s.delayS()));
        o.insert("totalResponseMs", ms(*s.totalResponseS()));
    }
    return o;
}

QJsonObject clockJson(const ClockSegment& c)
{
    return {{"firstSample", static_cast<qint64>(c.first)},
            {"samples", static_cast<qint64>(c.count)},
            {"start", time(c.startS)},
            {"nominalRate", c.nominalRate},
            {"fittedRate", rounded(c.fittedRate, 5)},
            {"usedRate", rounded(c.usedRate, 5)},
            {"meanLatenessMs", ms(c.meanLatenessS)},
            {"maxLatenessMs", ms(c.maxLatenessS)}};
}

QJsonObject respirationJson(const RespirationResult& r)
{
    QJsonObject o{{"readout", momentsJson(r.readout)},
                  {"baseline", orNull(r.baselineMmhg)},
                  {"plateau", orNull(r.plateauMmhg)},
                  {"threshold", orNull(r.thresholdMmhg)},
                  {"noise", r.baselineMmhg ? QJsonValue(rounded(r.noiseMmhg)) : QJsonValue(QJsonValue::Null)},
                  {"breaths", r.countedBpm ? QJsonValue(static_cast<qint64>(r.breaths)) : QJsonValue(QJsonValue::Null)},
                  {"countedBpm", orNull(r.countedBpm, 3)},
                  {"gapsLeftOut", static_cast<qint64>(r.gapsLeftOut)},
                  {"gapTimeS", rounded(r.gapTimeS)}};
    addReason(o, r.whyNot);
    if (r.countedPass)
        o.insert("countedPass", *r.countedPass);
    if (r.readoutPass)
        o.insert("readoutPass", *r.readoutPass);
    return o;
}

QJsonObject driftJson(const DriftResult& d)
{
    const auto known = [&d](double v, int decimals) {
        return d.valid ? QJsonValue(rounded(v, decimals)) : QJsonValue(QJsonValue::Null);
    };
    // Every fitted value is null for an invalid drift, and the span is null with no samples, so a
    // script can test validity from the values alone. The confidence level is always 0.95.
    QJsonObject o{{"valid", d.valid},
                  {"unit", d.unitPerHour()},
                  {"perHour", known(d.perHour, 5)},
                  {"perHourLow", known(d.perHourLow, 5)},
                  {"perHourHigh", known(d.perHourHigh, 5)},
                  {"confidence", 0.95},
                  {"r2", known(d.r2, 5)},
                  {"levelAtStart", known(d.levelAtStart, 4)},
                  {"count", static_cast<qint64>(d.count)},
                  {"spanS", d.count > 0 ? QJsonValue(rounded(d.spanS, 3)) : QJsonValue(QJsonValue::Null)}};
    addReason(o, d.whyNot);
    return o;
}

template <typename Item, typename ToJson>
QJsonArray listed(const std::vector<Item>& items, int most, ToJson toJson)
{
    QJsonArray a;
    // Writes at most `most` items; zero or a negative limit writes none.
    for (std::size_t i = 0; i < items.size() && static_cast<qint64>(i) < most; ++i)
        a.append(toJson(items[i]));
    return a;
}

} // namespace

QString readoutKey(Readout readout)
{
    // The readout's name from the readout table is converted from UTF-8.
    const std::string_view name = readoutInfo(readout).name;
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

QJsonObject rangeToJson(const RangeResults& r, const JsonOptions& options)
{
    QJsonObject readouts;
    // Each readout is keyed by its readoutKey name and holds its statistics and drift. Only
    // readouts present in r.readouts appear.
    for (const ReadoutSummary& s : r.readouts)
        readouts.insert(readoutKey(s.readout),
                        QJsonObject{{"stats", momentsJson(s.stats)}, {"drift", driftJson(s.drift)}});
    // The counts stand next to the capped lists, so a script can tell when a list was cut short.
    return {{"range", QJsonObject{{"from", time(r.range.from)}, {"to", time(r.range.to)}}},
            {"waveform", momentsJson(r.waveform)},
            {"plateauCount", static_cast<qint64>(r.plateaus.size())},
            {"plateaus", listed(r.plateaus, options.maxListed, plateauJson)},
            {"stepCount", static_cast<qint64>(r.steps.size())},
            {"steps", listed(r.steps, options.maxListed, stepJson)},
            {"stepsNotMeasurable", r.stepsNotMeasurable.empty()
                                       ? QJsonValue(QJsonValue::Null)
                                       : QJsonValue(QString::fromStdString(r.stepsNotMeasurable))},
            {"rises", spreadJson(r.stepSummary.rises, QStringLiteral("no rise found"))},
            {"falls", spreadJson(r.stepSummary.falls, QStringLiteral("no fall found"))},
            {"respiration", respirationJson(r.respiration)},
            {"readouts", readouts}};
}

QJsonObject resultsToJson(const RunResults& results, const JsonOptions& options)
{
    // The run object is the whole-range object plus the sample clock segments, which are listed
    // with the same cap.
    QJsonObject o = rangeToJson(results.whole, options);
    o.insert("sampleClockCount", static_cast<qint64>(results.clock.size()));
    o.insert("sampleClock", listed(results.clock, options.maxListed, clockJson));
    return o;
}

} // namespace analysis
