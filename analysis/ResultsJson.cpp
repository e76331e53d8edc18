#include "analysis/ResultsJson.h"

#include "protocol/ReadoutTable.h"

#include <QJsonArray>

#include <cmath>

namespace analysis {

namespace {

// Milliseconds, to the microsecond.
double ms(double seconds)
{
    return std::round(seconds * 1e6) / 1e3;
}

// Times and values to a precision that says everything and reads well.
double rounded(double v, int decimals = 4)
{
    const double scale = std::pow(10.0, decimals);
    return std::round(v * scale) / scale;
}

QJsonValue time(double s)
{
    return std::isfinite(s) ? QJsonValue(rounded(s, 6)) : QJsonValue(QJsonValue::Null);
}

QJsonObject momentsJson(const Moments& m)
{
    return {{"count", static_cast<qint64>(m.count)},
            {"mean", rounded(m.mean)},
            {"sd", rounded(m.sd)},
            {"min", rounded(m.min)},
            {"max", rounded(m.max)}};
}

QJsonObject spreadJson(const ResponseSpread& s)
{
    return {{"count", static_cast<qint64>(s.count)},
            {"notMeasured", static_cast<qint64>(s.notMeasured)},
            {"medianMs", ms(s.medianS)},
            {"lowerQuartileMs", ms(s.lowerQuartileS)},
            {"upperQuartileMs", ms(s.upperQuartileS)},
            {"minMs", ms(s.minS)},
            {"maxMs", ms(s.maxS)}};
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
                  {"leaves", time(s.leavesS)},
                  {"reaches", time(s.reachesS)},
                  {"at10", time(s.at10S)},
                  {"at90", time(s.at90S)},
                  {"responseMs", s.measurable() ? QJsonValue(ms(s.responseS())) : QJsonValue(QJsonValue::Null)},
                  {"noise", rounded(s.noiseMmhg)}};
    if (s.measurable())
        o.insert("uncertaintyMs", ms(s.uncertaintyS));
    else
        o.insert("notMeasurable", QString::fromStdString(s.notMeasurableReason));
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
                  {"baseline", rounded(r.baselineMmhg)},
                  {"plateau", rounded(r.plateauMmhg)},
                  {"threshold", rounded(r.thresholdMmhg)},
                  {"breaths", static_cast<qint64>(r.breaths)},
                  {"countedBpm", r.countedBpm ? QJsonValue(rounded(*r.countedBpm, 3)) : QJsonValue(QJsonValue::Null)}};
    if (r.countedPass)
        o.insert("countedPass", *r.countedPass);
    if (r.readoutPass)
        o.insert("readoutPass", *r.readoutPass);
    return o;
}

QJsonObject driftJson(const DriftResult& d)
{
    if (!d.valid)
        return {{"valid", false}};
    return {{"valid", true},
            {"perHour", rounded(d.perHour, 5)},
            {"r2", rounded(d.r2, 5)},
            {"levelAtStart", rounded(d.levelAtStart)},
            {"spanS", rounded(d.spanS, 3)}};
}

template <typename Item, typename ToJson>
QJsonArray listed(const std::vector<Item>& items, int most, ToJson toJson)
{
    QJsonArray a;
    for (std::size_t i = 0; i < items.size() && static_cast<qint64>(i) < most; ++i)
        a.append(toJson(items[i]));
    return a;
}

} // namespace

QString readoutKey(Readout readout)
{
    const std::string_view name = readoutInfo(readout).name;
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

QJsonObject rangeToJson(const RangeResults& r, const JsonOptions& options)
{
    QJsonObject readouts;
    for (const ReadoutSummary& s : r.readouts)
        readouts.insert(readoutKey(s.readout),
                        QJsonObject{{"stats", momentsJson(s.stats)}, {"drift", driftJson(s.drift)}});
    return {{"range", QJsonObject{{"from", time(r.range.from)}, {"to", time(r.range.to)}}},
            {"waveform", momentsJson(r.waveform)},
            {"plateauCount", static_cast<qint64>(r.plateaus.size())},
            {"plateaus", listed(r.plateaus, options.maxListed, plateauJson)},
            {"stepCount", static_cast<qint64>(r.steps.size())},
            {"steps", listed(r.steps, options.maxListed, stepJson)},
            {"stepsNotMeasurable", r.stepsNotMeasurable.empty()
                                       ? QJsonValue(QJsonValue::Null)
                                       : QJsonValue(QString::fromStdString(r.stepsNotMeasurable))},
            {"rises", spreadJson(r.stepSummary.rises)},
            {"falls", spreadJson(r.stepSummary.falls)},
            {"respiration", respirationJson(r.respiration)},
            {"readouts", readouts}};
}

QJsonObject resultsToJson(const RunResults& results, const JsonOptions& options)
{
    QJsonArray clock;
    for (const ClockSegment& c : results.clock)
        clock.append(clockJson(c));
    QJsonObject o = rangeToJson(results.whole, options);
    o.insert("sampleClock", clock);
    return o;
}

} // namespace analysis
