#include "analysis/Respiration.h"

#include "analysis/LevelHold.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace analysis {

namespace {

constexpr double kEdgeSlack = 1e-9;
// The baseline and plateau come from at most this many evenly spread
// samples: plenty for two percentiles, and a day's run stays quick.
constexpr std::size_t kLevelSamples = 200'000;

bool within(double value, double reference, double tolerance)
{
    return std::abs(value - reference) <= tolerance + kEdgeSlack;
}

QString mmhg(double v)
{
    return QString::number(v, 'f', 2) + QStringLiteral(" mmHg");
}

QString s(double v)
{
    return QString::number(v, 'f', 1) + QStringLiteral(" s");
}

// The rising crossings of the threshold, each interpolated between the last
// sample below it and the next.
std::vector<double> risingCrossings(const Series& waveform, IndexRange indices, double threshold, double low,
                                    double high)
{
    const SeriesTimes& t = waveform.t;
    const std::vector<double>& v = waveform.v;
    std::vector<double> crossings;
    bool armed = false; // been below the low mark since the last breath
    std::size_t lastBelow = indices.begin; // last sample under the threshold
    for (std::size_t i = indices.begin; i < indices.end; ++i) {
        if (v[i] < threshold)
            lastBelow = i;
        if (!armed) {
            armed = v[i] <= low;
            continue;
        }
        if (v[i] < high)
            continue;
        const std::size_t a = lastBelow;
        const std::size_t b = a + 1;
        crossings.push_back(t[a] + (threshold - v[a]) / (v[b] - v[a]) * (t[b] - t[a]));
        armed = false;
    }
    return crossings;
}

// Why the crossings are no steady breathing, if they are not.
std::optional<NotMeasurable> notBreathing(const std::vector<double>& crossings, double from, double to,
                                          const RespirationOptions& options)
{
    if (crossings.size() < 2)
        return NotMeasurable{Unmeasurable::NoBreathing,
                             QStringLiteral("%1 crossing of the half-way level; breathing needs two at least")
                                 .arg(crossings.size())};
    // The longest time without a breath, the range's ends included.
    double longest = crossings.front() - from;
    double longestFrom = from;
    const auto consider = [&](double a, double b) {
        if (b - a > longest) {
            longest = b - a;
            longestFrom = a;
        }
    };
    for (std::size_t k = 1; k < crossings.size(); ++k)
        consider(crossings[k - 1], crossings[k]);
    consider(crossings.back(), to);
    if (longest > options.longestBreathS)
        return NotMeasurable{Unmeasurable::NoBreathing,
                             QStringLiteral("no breath for %1 from %2: a steady gas or gas steps, no breathing "
                                            "(a breath every %3 at least)")
                                 .arg(s(longest), s(longestFrom), s(options.longestBreathS))};
    std::vector<double> intervals;
    intervals.reserve(crossings.size() - 1);
    for (std::size_t k = 1; k < crossings.size(); ++k)
        intervals.push_back(crossings[k] - crossings[k - 1]);
    const auto [shortest, longestInterval] = std::minmax_element(intervals.begin(), intervals.end());
    const double median = medianOf(intervals);
    if (*shortest * options.irregularity < median || *longestInterval > median * options.irregularity)
        return NotMeasurable{Unmeasurable::IrregularBreaths,
                             QStringLiteral("breaths from %1 to %2 long about a median of %3: no steady breathing")
                                 .arg(s(*shortest), s(*longestInterval), s(median))};
    return std::nullopt;
}

} // namespace

RespirationResult measureRespiration(const Series& waveform, const Series& respiration, TimeRange range,
                                     const RespirationOptions& options)
{
    RespirationResult r;
    r.readout = momentsOf(valuesIn(respiration, indexRange(respiration, range)));
    if (options.referenceBpm && r.readout.count > 0)
        r.readoutPass = within(r.readout.mean, *options.referenceBpm, options.toleranceBpm);

    const IndexRange indices = indexRange(waveform, range);
    const auto values = valuesIn(waveform, indices);
    if (values.size() < 3) {
        r.whyNot = NotMeasurable{Unmeasurable::NoSamples, QStringLiteral("fewer than three waveform samples in the range")};
        return r;
    }
    const std::size_t stride = values.size() / kLevelSamples + 1;
    std::vector<double> spread;
    spread.reserve(values.size() / stride + 1);
    for (std::size_t i = 0; i < values.size(); i += stride)
        spread.push_back(values[i]);
    const double baseline = quantileOf(spread, 0.1);
    const double plateau = quantileOf(std::move(spread), 0.9);
    const double swing = plateau - baseline;
    const double threshold = baseline + swing / 2;
    r.baselineMmhg = baseline;
    r.plateauMmhg = plateau;
    r.thresholdMmhg = threshold;
    r.noiseMmhg = spreadNoiseOf(values, kLevelSamples);
    if (swing < options.minSwingMmhg) {
        r.whyNot = NotMeasurable{Unmeasurable::NoBreathing,
                                 QStringLiteral("the waveform swings %1 (10th to 90th percentile), less than the %2 "
                                                "of a breath: no breathing")
                                     .arg(mmhg(swing), mmhg(options.minSwingMmhg))};
        return r;
    }
    if (swing < options.swingInNoise * r.noiseMmhg) {
        r.whyNot = NotMeasurable{Unmeasurable::LostInNoise,
                                 QStringLiteral("the waveform's swing of %1 (10th to 90th percentile) is within %2 "
                                                "noise deviations of %3: noise, not breaths")
                                     .arg(mmhg(swing))
                                     .arg(options.swingInNoise)
                                     .arg(mmhg(r.noiseMmhg))};
        return r;
    }
    const double hysteresis = std::max(options.hysteresis * swing, options.hysteresisInNoise * r.noiseMmhg);
    const std::vector<double> crossings
        = risingCrossings(waveform, indices, threshold, threshold - hysteresis, threshold + hysteresis);
    if (auto why = notBreathing(crossings, waveform.t[indices.begin], waveform.t[indices.end - 1], options)) {
        r.whyNot = std::move(why);
        return r;
    }
    r.breaths = crossings.size();
    const double first = crossings.front();
    const double last = crossings.back();
    r.countedBpm = static_cast<double>(r.breaths - 1) * 60.0 / (last - first);
    if (options.referenceBpm)
        r.countedPass = within(*r.countedBpm, *options.referenceBpm, options.toleranceBpm);
    return r;
}

} // namespace analysis
