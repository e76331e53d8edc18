#include "analysis/Measurements.h"

#include "analysis/Drift.h"
#include "analysis/ResultsJson.h"
#include "analysis/Settling.h"

namespace analysis {

namespace {

QString number(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

const Series& readoutSeries(const MeasurementInput& input, Readout readout)
{
    return input.readouts[readoutIndex(readout)];
}

Series slice(const Series& series, TimeRange range)
{
    const IndexRange idx = indexRange(series, range);
    Series out;
    out.t.assign(series.t.begin() + long(idx.begin), series.t.begin() + long(idx.end));
    out.v.assign(series.v.begin() + long(idx.begin), series.v.begin() + long(idx.end));
    return out;
}

std::vector<MeasurementRecord> steps(const MeasurementInput& input, TimeRange range)
{
    const RangeResults results = analyseRange(input.waveform, input.readouts, input.markersS, range);
    std::vector<MeasurementRecord> records;
    for (MeasurementRecord& r : automaticMeasurements(results)) {
        if (r.what.startsWith(QLatin1String("Step")) || r.what.startsWith(QLatin1String("Rise"))
            || r.what.startsWith(QLatin1String("Fall")))
            records.push_back(std::move(r));
    }
    if (records.empty()) {
        MeasurementRecord none;
        none.what = QStringLiteral("Steps");
        none.range = range;
        none.result = QStringLiteral("no step found");
        records.push_back(none);
    }
    return records;
}

MeasurementRecord accuracy(const MeasurementSettings& s, const MeasurementInput& input, TimeRange range)
{
    const AccuracyResult a = measureAccuracy(readoutSeries(input, Readout::Etco2), input.waveform,
                                             readoutSeries(input, Readout::Pressure), range, s.reference, s.tolerance);
    MeasurementRecord r;
    r.what = QStringLiteral("Accuracy");
    r.range = range;
    const QString given = s.reference.unit == GasReference::Unit::Percent
        ? number(s.reference.value, 2) + QStringLiteral(" %")
        : number(s.reference.value, 2) + QStringLiteral(" mmHg");
    if (!a.valid) {
        r.reference = given;
        r.result = QStringLiteral("no reference in mmHg: a % needs pressure readings in the range");
        return r;
    }
    r.reference = s.reference.unit == GasReference::Unit::Percent
        ? QStringLiteral("%1 = %2 mmHg at %3 mmHg").arg(given, number(a.referenceMmhg, 2), number(*a.pressureMmhg, 1))
        : number(a.referenceMmhg, 2) + QStringLiteral(" mmHg");
    r.tolerance
        = QStringLiteral("\u00B1(%1 mmHg + %2 %) = \u00B1%3 mmHg")
              .arg(number(s.tolerance.mmhg, 2), number(s.tolerance.percentOfReference, 2), number(a.limitMmhg, 2));
    QStringList parts;
    if (a.etco2.stats.count > 0)
        parts << QStringLiteral("etCO2 mean %1 sd %2 mmHg, difference %3 mmHg")
                     .arg(number(a.etco2.stats.mean, 2), number(a.etco2.stats.sd, 2), number(a.etco2.difference, 2));
    if (a.waveform.stats.count > 0)
        parts << QStringLiteral("waveform mean %1 sd %2 mmHg, difference %3 mmHg")
                     .arg(number(a.waveform.stats.mean, 2), number(a.waveform.stats.sd, 2),
                          number(a.waveform.difference, 2));
    r.result = parts.isEmpty() ? QStringLiteral("no readings in the range") : parts.join(QStringLiteral("; "));
    r.pass = a.pass;
    return r;
}

MeasurementRecord respiration(const MeasurementSettings& s, const MeasurementInput& input, TimeRange range)
{
    RespirationOptions options;
    options.referenceBpm = s.referenceBpm;
    options.toleranceBpm = s.respirationToleranceBpm;
    const RespirationResult b
        = measureRespiration(input.waveform, readoutSeries(input, Readout::Respiration), range, options);
    MeasurementRecord r;
    r.what = QStringLiteral("Respiration");
    r.range = range;
    QStringList parts;
    if (b.readout.count > 0)
        parts << QStringLiteral("readout mean %1 bpm (%2 to %3)")
                     .arg(number(b.readout.mean, 1), number(b.readout.min, 0), number(b.readout.max, 0));
    parts << (b.countedBpm
                  ? QStringLiteral("counted %1 bpm from %2 breaths").arg(number(*b.countedBpm, 2)).arg(b.breaths)
                  : QStringLiteral("fewer than two breaths counted"));
    r.result = parts.join(QStringLiteral(", "));
    r.reference = number(s.referenceBpm, 1) + QStringLiteral(" bpm");
    r.tolerance = QStringLiteral("\u00B1%1 bpm").arg(number(s.respirationToleranceBpm, 1));
    if (b.countedPass)
        r.pass = *b.countedPass && b.readoutPass.value_or(true);
    return r;
}

MeasurementRecord settling(const MeasurementSettings& s, const MeasurementInput& input, TimeRange range)
{
    const Series series = slice(readoutSeries(input, s.readout), range);
    // From the first marker in the range, or its first sample.
    double start = series.empty() ? 0 : series.t.front();
    bool fromMarker = false;
    for (const double m : input.markersS) {
        if (range.contains(m)) {
            start = m;
            fromMarker = true;
            break;
        }
    }
    SettlingOptions options;
    options.toleranceMmhg = s.settlingBand;
    const SettlingResult result = measureSettling(series, start, options);
    MeasurementRecord r;
    r.what = QStringLiteral("Settling of ") + readoutKey(s.readout);
    r.range = range;
    r.tolerance = QStringLiteral("band \u00B1") + number(s.settlingBand, 2);
    if (!result.valid)
        r.result = QStringLiteral("no readings after the start");
    else if (!result.settlingS)
        r.result = QStringLiteral("not settled: final level %1").arg(number(result.finalLevel, 2));
    else
        r.result = QStringLiteral("settled after %1 s at %2")
                       .arg(number(*result.settlingS, 2), number(result.finalLevel, 2));
    if (fromMarker)
        r.note = QStringLiteral("from a marker set by hand: as exact as the hand");
    return r;
}

MeasurementRecord drift(const MeasurementSettings& s, const MeasurementInput& input, TimeRange range)
{
    const DriftResult d = measureDrift(readoutSeries(input, s.readout), range);
    MeasurementRecord r;
    r.what = QStringLiteral("Drift of ") + readoutKey(s.readout);
    r.range = range;
    r.result = d.valid
        ? QStringLiteral("%1 an hour, R2 %2 over %3 s").arg(number(d.perHour, 3), number(d.r2, 3), number(d.spanS, 1))
        : QStringLiteral("fewer than two readings");
    return r;
}

} // namespace

QString measurementName(MeasurementKind kind)
{
    switch (kind) {
    case MeasurementKind::Steps: return QStringLiteral("Steps and response time");
    case MeasurementKind::Accuracy: return QStringLiteral("Accuracy on a reference gas");
    case MeasurementKind::Respiration: return QStringLiteral("Respiration rate");
    case MeasurementKind::Settling: return QStringLiteral("Settling (warm-up)");
    case MeasurementKind::Drift: return QStringLiteral("Drift");
    }
    return {};
}

MeasurementSettings loadMeasurementSettings(QSettings& settings)
{
    MeasurementSettings v;
    settings.beginGroup(QStringLiteral("measurements"));
    v.reference.value = settings.value(QStringLiteral("reference"), v.reference.value).toDouble();
    v.reference.unit = settings.value(QStringLiteral("referenceUnit")).toString() == QLatin1String("mmHg")
        ? GasReference::Unit::Mmhg
        : GasReference::Unit::Percent;
    v.tolerance.mmhg = settings.value(QStringLiteral("toleranceMmhg"), v.tolerance.mmhg).toDouble();
    v.tolerance.percentOfReference
        = settings.value(QStringLiteral("tolerancePercent"), v.tolerance.percentOfReference).toDouble();
    v.referenceBpm = settings.value(QStringLiteral("referenceBpm"), v.referenceBpm).toDouble();
    v.respirationToleranceBpm
        = settings.value(QStringLiteral("respirationToleranceBpm"), v.respirationToleranceBpm).toDouble();
    settings.endGroup();
    return v;
}

void saveMeasurementSettings(QSettings& settings, const MeasurementSettings& v)
{
    settings.beginGroup(QStringLiteral("measurements"));
    settings.setValue(QStringLiteral("reference"), v.reference.value);
    settings.setValue(QStringLiteral("referenceUnit"),
                      v.reference.unit == GasReference::Unit::Mmhg ? QStringLiteral("mmHg") : QStringLiteral("%"));
    settings.setValue(QStringLiteral("toleranceMmhg"), v.tolerance.mmhg);
    settings.setValue(QStringLiteral("tolerancePercent"), v.tolerance.percentOfReference);
    settings.setValue(QStringLiteral("referenceBpm"), v.referenceBpm);
    settings.setValue(QStringLiteral("respirationToleranceBpm"), v.respirationToleranceBpm);
    settings.endGroup();
}

std::vector<MeasurementRecord> measure(MeasurementKind kind, const MeasurementSettings& settings,
                                       const MeasurementInput& input, TimeRange range)
{
    switch (kind) {
    case MeasurementKind::Steps: return steps(input, range);
    case MeasurementKind::Accuracy: return {accuracy(settings, input, range)};
    case MeasurementKind::Respiration: return {respiration(settings, input, range)};
    case MeasurementKind::Settling: return {settling(settings, input, range)};
    case MeasurementKind::Drift: return {drift(settings, input, range)};
    }
    return {};
}

} // namespace analysis
