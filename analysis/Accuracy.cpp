#include "analysis/Accuracy.h"

#include <cmath>

namespace analysis {

namespace {

// Readings come in tenths; a difference that lands on the limit must not
// fail on the last bit of a floating-point sum.
constexpr double kEdgeSlack = 1e-9;

ReadingAgreement agreement(const Series& series, TimeRange range, double referenceMmhg, const Tolerance& tolerance)
{
    ReadingAgreement a;
    a.stats = momentsOf(valuesIn(series, indexRange(series, range)));
    if (a.stats.count == 0)
        return a;
    a.difference = a.stats.mean - referenceMmhg;
    a.pass = tolerance.allows(a.difference, referenceMmhg);
    return a;
}

} // namespace

double Tolerance::limitFor(double referenceMmhg) const
{
    return mmhg + percentOfReference / 100.0 * std::abs(referenceMmhg);
}

bool Tolerance::allows(double difference, double referenceMmhg) const
{
    return std::abs(difference) <= limitFor(referenceMmhg) + kEdgeSlack;
}

AccuracyResult measureAccuracy(const Series& etco2, const Series& waveform, const Series& pressure, TimeRange range,
                               GasReference reference, Tolerance tolerance)
{
    AccuracyResult r;
    if (reference.unit == GasReference::Unit::Percent) {
        const Moments p = momentsOf(valuesIn(pressure, indexRange(pressure, range)));
        if (p.count == 0)
            return r;
        r.pressureMmhg = p.mean;
        r.referenceMmhg = reference.value / 100.0 * p.mean;
    } else {
        r.referenceMmhg = reference.value;
    }
    r.valid = true;
    r.limitMmhg = tolerance.limitFor(r.referenceMmhg);
    r.etco2 = agreement(etco2, range, r.referenceMmhg, tolerance);
    r.waveform = agreement(waveform, range, r.referenceMmhg, tolerance);
    r.pass = r.etco2.stats.count > 0 ? r.etco2.pass : r.waveform.pass;
    return r;
}

} // namespace analysis
