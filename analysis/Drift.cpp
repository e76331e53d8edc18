/*
 * Measures how a readout's level drifts over a time range, in its unit per hour, with a 95 %
 * confidence interval. measureDrift rejects ranges with fewer than three samples, a span under
 * minSpanS, or a signal levelHold refuses. It then takes the slope and start level from the line
 * levelHold fitted. For the interval it averages the samples in equal stretches of time, fits a
 * line to those means and scales that slope's standard error by studentT95. driftOptionsFor
 * supplies the unit and last digit from the readout table.
 */
#include "analysis/Drift.h"

#include "analysis/LevelHold.h"
#include "analysis/SeriesMath.h"
#include "protocol/ReadoutTable.h"

#include <array>
#include <cmath>
#include <limits>

namespace analysis {

namespace {

QString seconds(double s)
{
    // From 120 s on, spans are shown in minutes: 150 gives "2.5 min", 90 gives "90.0 s".
    return s >= 120 ? QString::number(s / 60, 'f', 1) + QStringLiteral(" min")
                    : QString::number(s, 'f', 1) + QStringLiteral(" s");
}

} // namespace

double studentT95(int df)
{
    static constexpr std::array<double, 30> table{
        12.706, 4.303, 3.182, 2.776, 2.571, 2.447, 2.365, 2.306, 2.262, 2.228, 2.201, 2.179, 2.160, 2.145, 2.131,
        2.120,  2.110, 2.101, 2.093, 2.086, 2.080, 2.074, 2.069, 2.064, 2.060, 2.056, 2.052, 2.048, 2.045, 2.042,
    };
    // Fewer than one degree of freedom gives an infinite quantile, and so an unbounded interval.
    if (df < 1)
        return std::numeric_limits<double>::infinity();
    if (df <= static_cast<int>(table.size()))
        return table[static_cast<std::size_t>(df - 1)];
    // Cornish-Fisher expansion about the normal quantile: within 0.001 from 30 on.
    const double z = 1.959964;
    const double n = df;
    // z is the normal distribution's two-sided 95 % quantile; for df = 31 this gives about 2.0394,
    // just under the table's 2.042 for 30.
    return z + (z * z * z + z) / (4 * n) + (5 * std::pow(z, 5) + 16 * z * z * z + 3 * z) / (96 * n * n);
}

DriftOptions driftOptionsFor(Readout readout)
{
    const ReadoutInfo& info = readoutInfo(readout);
    DriftOptions o;
    o.unit = QString::fromUtf8(info.shownUnit.data(), static_cast<qsizetype>(info.shownUnit.size()));
    // A readout in tenths has a last digit of 0.1, any other scale 1.
    o.resolution = info.scale == ReadoutScale::Tenths ? 0.1 : 1.0;
    return o;
}

DriftResult measureDrift(const Series& series, TimeRange range, const DriftOptions& options)
{
    DriftResult r;
    r.unit = options.unit;
    const IndexRange indices = indexRange(series, range);
    r.count = indices.size();
    if (indices.size() < 3) {
        r.whyNot = NotMeasurable{Unmeasurable::NoSamples,
                                 QStringLiteral("%1 readings in the range, three at least are needed").arg(r.count)};
        return r;
    }
    const double start = series.t[indices.begin];
    r.spanS = series.t[indices.end - 1] - start;
    if (r.spanS < options.minSpanS) {
        r.whyNot = NotMeasurable{Unmeasurable::TooShort,
                                 QStringLiteral("%1 of readings; a drift needs %2 at least")
                                     .arg(seconds(r.spanS), seconds(options.minSpanS))};
        return r;
    }
    const LevelHold hold = levelHold(series, indices, options.resolution);
    if (hold.problem) {
        r.whyNot = hold.problem;
        return r;
    }
    const LineFit& fit = hold.line;
    // Times are in seconds, so the slope times 3600 is per hour; the line is fitted on the series'
    // own times, so levelAtStart evaluates it at the first sample's time.
    r.perHour = fit.slope * 3600.0;
    r.r2 = fit.r2;
    r.levelAtStart = fit.intercept + fit.slope * start;

    // The means of equal stretches of time, and their scatter about their line.
    const int n = std::max(3, options.stretches);
    std::vector<double> sums(static_cast<std::size_t>(n), 0.0);
    std::vector<double> times(static_cast<std::size_t>(n), 0.0);
    std::vector<std::size_t> counts(static_cast<std::size_t>(n), 0);
    for (std::size_t i = indices.begin; i < indices.end; ++i) {
        // A sample's stretch is its fraction of the span times n: with n = 20 and a 600 s span, a
        // sample 45 s in lands in stretch 1, and the last sample, at exactly 600 s, would give 20
        // and is clamped into 19.
        const auto k = std::min(static_cast<std::size_t>((series.t[i] - start) / r.spanS * n),
                                static_cast<std::size_t>(n - 1));
        sums[k] += series.v[i];
        // Stretch times are summed as offsets from the range's first sample.
        times[k] += series.t[i] - start;
        ++counts[k];
    }
    std::vector<double> x;
    std::vector<double> y;
    for (std::size_t k = 0; k < counts.size(); ++k) {
        if (counts[k] == 0)
            continue;
        x.push_back(times[k] / static_cast<double>(counts[k]));
        y.push_back(sums[k] / static_cast<double>(counts[k]));
    }
    // Four filled stretches at least keep df = count - 2 at two or more.
    if (x.size() < 4) {
        r.whyNot = NotMeasurable{Unmeasurable::TooShort,
                                 QStringLiteral("the readings fill only %1 of %2 stretches of the range (gaps)")
                                     .arg(x.size())
                                     .arg(n)};
        return r;
    }
    const LineFit blocks = fitLine(x, y);
    double sxx = 0;
    double residuals = 0;
    double meanX = 0;
    for (const double v : x)
        meanX += v;
    meanX /= static_cast<double>(x.size());
    for (std::size_t k = 0; k < x.size(); ++k) {
        sxx += (x[k] - meanX) * (x[k] - meanX);
        const double e = y[k] - (blocks.intercept + blocks.slope * x[k]);
        residuals += e * e;
    }
    const int df = static_cast<int>(x.size()) - 2;
    // The last digit limits what a slope can show: never narrower than it
    // changing once over the span.
    const double standardError = std::sqrt(residuals / df / sxx);
    // The floor is half a last digit over the span, per hour: a resolution of 0.1 over 600 s gives
    // 0.05 / 600 × 3600 = 0.3 units an hour either side.
    const double halfWidth = std::max(studentT95(df) * standardError, options.resolution / 2 / r.spanS) * 3600.0;
    r.perHourLow = r.perHour - halfWidth;
    r.perHourHigh = r.perHour + halfWidth;
    r.valid = true;
    return r;
}

} // namespace analysis
