#include "analysis/Measurements.h"

#include "analysis/Drift.h"
#include "analysis/ResultsJson.h"
#include "analysis/Settling.h"

#include <cmath>
#include <limits>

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

double firstTime(const MeasurementInput& input)
{
    double first = input.waveform.empty() ? std::numeric_limits<double>::infinity() : input.waveform.t.front();
    for (const Series& s : input.readouts) {
        if (!s.empty())
            first = std::min(first, s.t.front());
    }
    return std::isfinite(first) ? first : 0;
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
        r.result = a.whyNot->text();
        return r;
    }
    r.reference = s.reference.unit == GasReference::Unit::Percent
        ? QStringLiteral("%1 = %2 mmHg at %3 mmHg").arg(given, number(a.referenceMmhg, 2), number(*a.pressureMmhg, 1))
        : number(a.referenceMmhg, 2) + QStringLiteral(" mmHg");
    r.tolerance
        = QStringLiteral("\u00B1(%1 mmHg + %2 %) = \u00B1%3 mmHg")
              .arg(number(s.tolerance.mmhg, 2), number(s.tolerance.percentOfReference, 2), number(a.limitMmhg, 2));
    QStringList parts;
    const auto shown = [&parts](const QString& name, const ReadingAgreement& g) {
        if (g.stats.count == 0)
            return;
        if (!g.level) {
            parts << name + QStringLiteral(" ") + g.whyNot->text();
            return;
        }
        if (g.basis == ReadingAgreement::Basis::ExpiratoryPlateaus)
            parts << QStringLiteral("%1 expiratory plateaus %2 mmHg, difference %3 mmHg")
                         .arg(name, number(*g.level, 2), number(g.difference, 2));
        else
            parts << QStringLiteral("%1 mean %2 sd %3 mmHg, difference %4 mmHg")
                         .arg(name, number(g.stats.mean, 2), number(g.stats.sd, 2), number(g.difference, 2));
    };
    shown(QStringLiteral("etCO2"), a.etco2);
    shown(QStringLiteral("waveform"), a.waveform);
    r.result = parts.isEmpty() ? QStringLiteral("not measurable: no readings in the range") : parts.join(QStringLiteral("; "));
    if (!a.pass && a.whyNot)
        r.note = QStringLiteral("no verdict: ") + a.whyNot->reason;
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
                  : QStringLiteral("counted rate ") + b.whyNot->text());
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
    // From the first marker in the range, or its start: where the range
    // has none, the run's first reading of any kind. Not the readout's own
    // first reading, which may come late (a readout the board does not send
    // while it reads 0) and would hide the time before it.
    double start = std::isfinite(range.from) ? range.from : firstTime(input);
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
    const QString unit = driftOptionsFor(s.readout).unit;
    r.tolerance = QStringLiteral("band \u00B1") + number(s.settlingBand, 2) + (unit.isEmpty() ? QString() : QStringLiteral(" ") + unit);
    if (!result.settlingS)
        r.result = result.whyNot->text();
    else if (result.inBandFromStart)
        r.result = QStringLiteral("within the band from the start, at %1").arg(number(*result.finalLevel, 2));
    else if (result.unseenUntilS)
        r.result = QStringLiteral("settled after at most %1 s at %2: no readings from the start until %3 s")
                       .arg(number(*result.settlingS, 2), number(*result.finalLevel, 2), number(*result.unseenUntilS, 2));
    else
        r.result = QStringLiteral("settled after %1 s at %2")
                       .arg(number(*result.settlingS, 2), number(*result.finalLevel, 2));
    if (fromMarker)
        r.note = QStringLiteral("from a marker set by hand: as exact as the hand");
    return r;
}

MeasurementRecord drift(const MeasurementSettings& s, const MeasurementInput& input, TimeRange range)
{
    const DriftResult d = measureDrift(readoutSeries(input, s.readout), range, driftOptionsFor(s.readout));
    MeasurementRecord r;
    r.what = QStringLiteral("Drift of ") + readoutKey(s.readout);
    r.range = range;
    r.result = driftText(d);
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
