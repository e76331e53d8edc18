/*
 * Runs the measurement kinds the panel offers on a time range and turns each raw outcome into
 * typed results. It also loads and saves the measurement settings under the "measurements" group
 * of QSettings. measure dispatches on the kind. Each helper picks the readouts its measurement
 * needs from the input, calls the measuring function, then calls the matching conversion with the
 * same settings and range. Steps may yield several results; every other kind yields exactly one.
 * Loading and saving use the same keys.
 */
#include "analysis/Measurements.h"

#include "analysis/ResultConversion.h"
#include "analysis/ResultsJson.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace analysis {

namespace {

// Looks a readout's series up by its slot in the readout array, which readoutIndex gives.
const Series& readoutSeries(const MeasurementInput& input, Readout readout)
{
    return input.readouts[readoutIndex(readout)];
}

// Copies the samples indexRange puts inside the range, keeping times and values paired; settling
// measures on this copy rather than the whole series.
Series slice(const Series& series, TimeRange range)
{
    const IndexRange idx = indexRange(series, range);
    Series out;
    out.t.assign(series.t.begin() + long(idx.begin), series.t.begin() + long(idx.end));
    out.v.assign(series.v.begin() + long(idx.begin), series.v.begin() + long(idx.end));
    return out;
}

// Gives the earliest first sample time over the waveform and every non-empty readout. Infinity
// seeds the minimum so any real time replaces it, and 0 comes back when all are empty. With a
// waveform from 3.2 s and a readout from 1.5 s, it gives 1.5.
double firstTime(const MeasurementInput& input)
{
    double first = input.waveform.empty() ? std::numeric_limits<double>::infinity() : input.waveform.t.front();
    for (const Series& s : input.readouts) {
        if (!s.empty())
            first = std::min(first, s.t.front());
    }
    return std::isfinite(first) ? first : 0;
}

// analyseRange looks at the waveform, the readouts and the markers together, and stepMeasurements
// turns that analysis into results, which may number more than one.
std::vector<MeasurementResult> steps(const MeasurementInput& input, TimeRange range)
{
    return stepMeasurements(analyseRange(input.waveform, input.readouts, input.markersS, range));
}

MeasurementResult accuracy(const MeasurementSettings& s, const MeasurementInput& input, TimeRange range)
{
    // Reads EtCO2 against the reference gas. Pressure is passed as well, since a % reference needs
    // it to become mmHg.
    const AccuracyResult a = measureAccuracy(readoutSeries(input, Readout::Etco2), input.waveform,
                                             readoutSeries(input, Readout::Pressure), range, s.reference, s.tolerance);
    return accuracyResult(a, s.reference, s.tolerance, range);
}

MeasurementResult respiration(const MeasurementSettings& s, const MeasurementInput& input, TimeRange range)
{
    // The same options go to both the measuring and the conversion, so the result states the
    // reference rate and tolerance it was judged against.
    RespirationOptions options;
    options.referenceBpm = s.referenceBpm;
    options.toleranceBpm = s.respirationToleranceBpm;
    const RespirationResult b
        = measureRespiration(input.waveform, readoutSeries(input, Readout::Respiration), range, options);
    return respirationResult(b, options, range);
}

MeasurementResult settling(const MeasurementSettings& s, const MeasurementInput& input, TimeRange range)
{
    const Series series = slice(readoutSeries(input, s.readout), range);
    // From the first marker in the range, or its start: where the range
    // has none, the run's first reading of any kind. Not the readout's own
    // first reading, which may come late (a readout the board does not send
    // while it reads 0) and would hide the time before it.
    double start = std::isfinite(range.from) ? range.from : firstTime(input);
    // Tells the conversion whether the start came from a marker or from the range or run start.
    // Markers are sorted, so the first one inside the range is the earliest. For a range of 10 to
    // 60 s with markers at 5 s and 20 s, the start is 20 s.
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
    return settlingResult(measureSettling(series, start, options), s.readout, s.settlingBand, fromMarker, range);
}

MeasurementResult drift(const MeasurementSettings& s, const MeasurementInput& input, TimeRange range)
{
    // measureDrift gets the whole series together with the range, while the moments are of the
    // range's own values only. They are passed by address, and that address is only valid during
    // this call.
    const Series& series = readoutSeries(input, s.readout);
    const Moments stats = momentsOf(valuesIn(series, indexRange(series, range)));
    return driftResult(measureDrift(series, range, driftOptionsFor(s.readout)), s.readout, &stats, range);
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
    // Returned for a value outside the enum.
    return {};
}

MeasurementSettings loadMeasurementSettings(QSettings& settings)
{
    MeasurementSettings v;
    settings.beginGroup(QStringLiteral("measurements"));
    // Each value falls back to the MeasurementSettings default when its key is absent or
    // unreadable.
    v.reference.value = settings.value(QStringLiteral("reference"), v.reference.value).toDouble();
    // Only the exact text "mmHg" selects mmHg; anything else, including no stored value, gives
    // percent.
    v.reference.unit = settings.value(QStringLiteral("referenceUnit")).toString() == QLatin1String("mmHg")
        ? GasReference::Unit::Mmhg
        : GasReference::Unit::Percent;
    v.tolerance.mmhg = settings.value(QStringLiteral("toleranceMmhg"), v.tolerance.mmhg).toDouble();
    v.tolerance.percentOfReference
        = settings.value(QStringLiteral("tolerancePercent"), v.tolerance.percentOfReference).toDouble();
    v.referenceBpm = settings.value(QStringLiteral("referenceBpm"), v.referenceBpm).toDouble();
    v.respirationToleranceBpm
        = settings.value(QStringLiteral("respirationToleranceBpm"), v.respirationToleranceBpm).toDouble();
    v.settlingBand = settings.value(QStringLiteral("settlingBand"), v.settlingBand).toDouble();
    const QString readout = settings.value(QStringLiteral("readout")).toString();
    // A stored key that matches no numeric readout leaves the default, Etco2.
    for (const Readout r : kNumericReadouts) {
        if (readoutKey(r) == readout)
            v.readout = r;
    }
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
    settings.setValue(QStringLiteral("settlingBand"), v.settlingBand);
    settings.setValue(QStringLiteral("readout"), readoutKey(v.readout));
    settings.endGroup();
}

std::vector<MeasurementResult> measure(MeasurementKind kind, const MeasurementSettings& settings,
                                       const MeasurementInput& input, TimeRange range)
{
    // Each single-result kind is wrapped in a one-element vector, so callers can treat every kind
    // alike.
    switch (kind) {
    case MeasurementKind::Steps: return steps(input, range);
    case MeasurementKind::Accuracy: return {accuracy(settings, input, range)};
    case MeasurementKind::Respiration: return {respiration(settings, input, range)};
    case MeasurementKind::Settling: return {settling(settings, input, range)};
    case MeasurementKind::Drift: return {drift(settings, input, range)};
    }
    // Returned for a value outside the enum, giving no results.
    return {};
}

} // namespace analysis
