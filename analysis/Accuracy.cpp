/*
 * Judges a board's etCO2 and waveform readings over a time range against a reference gas. A
 * percent reference is first turned into mmHg with the mean pressure in the range. measureAccuracy
 * computes one tolerance limit from that reference and hands it to onEtco2 and onWaveform, which
 * each fill a ReadingAgreement through judge once they find a level to judge. etCO2 is judged on
 * its mean. The waveform is judged on its mean when it holds one level, or on the median of its
 * expiratory plateaus when it breathes. The final verdict is then chosen from the two agreements.
 */
#include "analysis/Accuracy.h"

#include "analysis/LevelHold.h"
#include "analysis/Respiration.h"
#include "analysis/WorkCheckpoint.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace analysis {

namespace {

// Readings come in tenths; a difference that lands on the limit must not
// fail on the last bit of a floating-point sum.
constexpr double kEdgeSlack = 1e-9;
// The resolution handed to levelHold, so a scatter up to 4 × 0.1 = 0.4 is allowed however quiet
// the noise.
constexpr double kTenths = 0.1;
// A breath's plateau: its samples above this fraction of the way from the
// baseline to the plateau, clear of the edges' slopes.
constexpr double kPlateauFraction = 0.8;
// The plateaus are compared quarter by quarter of the range.
constexpr int kQuarters = 4;

// Two decimals and the unit, as the plateau message shows them: 37.5 gives "37.50 mmHg".
QString mmhg(double v)
{
    return QString::number(v, 'f', 2) + QStringLiteral(" mmHg");
}

// A level of 36.5 on a reference of 38 gives a difference of -1.5, which passes wherever the limit
// is at least 1.5.
void judge(ReadingAgreement& a, double level, double referenceMmhg, const Tolerance& tolerance)
{
    a.level = level;
    a.difference = level - referenceMmhg;
    a.pass = tolerance.allows(a.difference, referenceMmhg);
}

ReadingAgreement onEtco2(const Series& etco2, TimeRange range, double referenceMmhg, const Tolerance& tolerance)
{
    ReadingAgreement a;
    const IndexRange indices = indexRange(etco2, range);
    a.stats = momentsOf(valuesIn(etco2, indices));
    if (a.stats.count == 0) {
        a.whyNot = NotMeasurable{Unmeasurable::NoSamples, QStringLiteral("no etCO2 readings in the range")};
        return a;
    }
    // One or two readings are what they are; from three on they must agree.
    if (indices.size() >= 3) {
        // With three or more samples, a range levelHold rejects leaves etCO2 unjudged with an
        // empty pass, and measureAccuracy may then use the waveform instead.
        if (const LevelHold hold = levelHold(etco2, indices, kTenths); hold.problem) {
            a.whyNot = NotMeasurable{Unmeasurable::NotSteady, QStringLiteral("etCO2 is not steady in the range: ")
                                                                  + hold.problem->reason};
            return a;
        }
    }
    judge(a, a.stats.mean, referenceMmhg, tolerance);
    return a;
}

ReadingAgreement onWaveform(const Series& waveform, TimeRange range, double referenceMmhg, const Tolerance& tolerance,
                            double limit)
{
    ReadingAgreement a;
    const IndexRange indices = indexRange(waveform, range);
    a.stats = momentsOf(valuesIn(waveform, indices));
    if (a.stats.count == 0) {
        a.whyNot = NotMeasurable{Unmeasurable::NoSamples, QStringLiteral("no waveform samples in the range")};
        return a;
    }
    // A waveform that holds one level is judged on its mean, as etCO2 is; only a failed hold leads
    // on to the breathing check.
    const LevelHold hold = levelHold(waveform, indices, kTenths);
    if (!hold.problem) {
        judge(a, a.stats.mean, referenceMmhg, tolerance);
        return a;
    }
    // Too few samples ends here with levelHold's own reason; its other causes (not one level, all
    // samples at one time) go on to see whether the waveform breathes.
    if (hold.problem->cause == Unmeasurable::NoSamples) {
        a.whyNot = hold.problem;
        return a;
    }
    // Without a counted rate, the hold's reason is reported under NotSteady, which in
    // measureAccuracy blocks any verdict.
    const RespirationResult breathing = measureRespiration(waveform, {}, range);
    if (!breathing.countedBpm) {
        a.whyNot = NotMeasurable{Unmeasurable::NotSteady,
                                 QStringLiteral("the waveform is neither steady nor breathing in the range: ")
                                     + hold.problem->reason};
        return a;
    }
    // The expiratory plateaus, quarter by quarter of the range, each quarter
    // on its own baseline and plateau: a gas change while breathing moves them.
    a.basis = ReadingAgreement::Basis::ExpiratoryPlateaus;
    // stats.count is nonzero here, so the range has a sample and indices.end - 1 is a valid index.
    const double from = waveform.t[indices.begin];
    const double span = waveform.t[indices.end - 1] - from;
    std::vector<double> all;
    double lowest = std::numeric_limits<double>::infinity();
    double highest = -lowest;
    for (int q = 0; q < kQuarters; ++q) {
        checkpoint(std::size_t(q), kQuarters);
        // Each quarter spans a fourth of the time from the first to the last sample; the last one
        // ends at the last sample's own time rather than a computed one.
        const IndexRange part = indexRange(
            waveform, {from + span * q / kQuarters, q + 1 == kQuarters ? from + span : from + span * (q + 1) / kQuarters});
        const auto values = valuesIn(waveform, part);
        if (values.empty())
            continue;
        std::vector<double> sorted(values.begin(), values.end());
        const double low = quantileOf(sorted, 0.1);
        // Each quarter gets its own cut: with a 10 % quantile of 0.4 and a 90 % quantile of 38.0,
        // cut = 0.4 + 0.8 × 37.6 = 30.48, so only samples from 30.48 up count as plateau.
        const double cut = low + kPlateauFraction * (quantileOf(sorted, 0.9) - low);
        std::vector<double> plateau;
        for (const double v : values) {
            if (v >= cut)
                plateau.push_back(v);
        }
        // Every plateau sample is pooled for the judged level, while each quarter's median only
        // feeds the spread check below.
        all.insert(all.end(), plateau.begin(), plateau.end());
        const double m = medianOf(std::move(plateau));
        lowest = std::min(lowest, m);
        highest = std::max(highest, m);
    }
    // For a reference of 38 with the default tolerance the limit is 3.9, so quarter medians from
    // 37.0 to 39.0 (spread 2.0 > 1.95) get no verdict.
    if (highest - lowest > limit / 2) {
        a.whyNot = NotMeasurable{Unmeasurable::NotSteady,
                                 QStringLiteral("the expiratory plateaus move from %1 to %2 within the range")
                                     .arg(mmhg(lowest), mmhg(highest))};
        return a;
    }
    judge(a, medianOf(std::move(all)), referenceMmhg, tolerance);
    return a;
}

} // namespace

// With the defaults A = 2 and B = 5, a reference of 38 mmHg allows 2 + 0.05 × 38 = 3.9 mmHg; the
// absolute value keeps a negative reference from shrinking the limit.
double Tolerance::limitFor(double referenceMmhg) const
{
    return mmhg + percentOfReference / 100.0 * std::abs(referenceMmhg);
}

bool Tolerance::allows(double difference, double referenceMmhg) const
{
    // kEdgeSlack lets a difference that should equal the limit, but misses it by rounding, still
    // pass.
    return std::abs(difference) <= limitFor(referenceMmhg) + kEdgeSlack;
}

AccuracyResult measureAccuracy(const Series& etco2, const Series& waveform, const Series& pressure, TimeRange range,
                               GasReference reference, Tolerance tolerance)
{
    AccuracyResult r;
    // A percent reference is scaled by the mean pressure in the range: 5 % at a mean of 760 mmHg
    // gives 38 mmHg.
    if (reference.unit == GasReference::Unit::Percent) {
        const Moments p = momentsOf(valuesIn(pressure, indexRange(pressure, range)));
        if (p.count == 0) {
            r.whyNot = NotMeasurable{Unmeasurable::NoReference,
                                     QStringLiteral("no reference in mmHg: a % needs pressure readings in the range")};
            return r;
        }
        r.pressureMmhg = p.mean;
        r.referenceMmhg = reference.value / 100.0 * p.mean;
    } else {
        r.referenceMmhg = reference.value;
    }
    // valid only says that a reference in mmHg exists; either reading may still go unjudged.
    r.valid = true;
    r.limitMmhg = tolerance.limitFor(r.referenceMmhg);
    r.etco2 = onEtco2(etco2, range, r.referenceMmhg, tolerance);
    r.waveform = onWaveform(waveform, range, r.referenceMmhg, tolerance, r.limitMmhg);
    // A range that is not steady gets no verdict, whatever readings in it agree.
    if (r.waveform.whyNot && r.waveform.whyNot->cause == Unmeasurable::NotSteady) {
        // Only the waveform's NotSteady cause blocks the verdict; etCO2 being not steady does not.
        r.whyNot = r.waveform.whyNot;
    } else if (r.etco2.pass) {
        // pass is a std::optional, so the test above asks whether etCO2 was judged, not whether it
        // passed: a failing etCO2 verdict is kept and the waveform is not consulted.
        r.pass = r.etco2.pass;
    } else if (r.waveform.pass) {
        r.pass = r.waveform.pass;
    } else {
        // With neither judged, the reason comes from etCO2 if it had samples, otherwise from the
        // waveform.
        const ReadingAgreement& first = r.etco2.stats.count > 0 ? r.etco2 : r.waveform;
        r.whyNot = first.whyNot;
    }
    return r;
}

} // namespace analysis
