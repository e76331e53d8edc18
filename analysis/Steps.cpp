#include "analysis/Steps.h"

#include "analysis/SeriesMath.h"

#include <algorithm>
#include <cmath>

namespace analysis {

namespace {

// Samples of the plateaus used to judge the noise, from each side.
constexpr std::size_t kNoiseSamples = 500;
// The fit around a crossing reaches out until the signal has changed by this
// many noise deviations on either side, so the noise averages out while the
// curve stays close to straight.
constexpr double kFitWidthInNoise = 2.5;
constexpr std::size_t kMaxFitHalfWidth = 50;

// The change from `before` to `after` scaled to rise from 0 to 1.
struct Normalised {
    const Series& series;
    double before;
    double size;

    double y(std::size_t i) const { return (series.v[i] - before) / size; }
};

// When the normalised signal passed `level`, near the sample pair
// (c, c + 1) that brackets it: a least-squares line through the
// `halfWidth` samples on either side, kept within [low, high]. With
// halfWidth 1 it is the linear interpolation between the two samples.
double crossingNear(const Normalised& n, std::size_t c, std::size_t halfWidth, std::size_t low, std::size_t high,
                    double level)
{
    const std::size_t first = c + 1 >= low + halfWidth ? std::max(low, c + 1 - halfWidth) : low;
    const std::size_t last = std::min(high, c + halfWidth);
    const std::vector<double>& t = n.series.t;
    const double origin = t[c];
    double sx = 0;
    double sy = 0;
    double sxx = 0;
    double sxy = 0;
    const double count = static_cast<double>(last - first + 1);
    for (std::size_t i = first; i <= last; ++i) {
        const double x = t[i] - origin;
        const double y = n.y(i);
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    }
    const double slope = (count * sxy - sx * sy) / (count * sxx - sx * sx);
    if (!(slope > 0) || !std::isfinite(slope))
        return (t[c] + t[std::min(high, c + 1)]) / 2;
    const double intercept = (sy - slope * sx) / count;
    return origin + (level - intercept) / slope;
}

// Local slope of the normalised signal per sample around c, from a few
// samples either side.
double slopePerSample(const Normalised& n, std::size_t c, std::size_t low, std::size_t high)
{
    const std::size_t reach = 3;
    const std::size_t first = c >= low + reach ? c - reach : low;
    const std::size_t last = std::min(high, c + 1 + reach);
    if (last <= first)
        return 0;
    return (n.y(last) - n.y(first)) / static_cast<double>(last - first);
}

// The crossing of `level` (between 0 and 1) by a normalised signal that
// rises through it; `c` is a sample pair (c, c + 1) near it.
double crossing(const Normalised& n, std::size_t c, std::size_t low, std::size_t high, double level, double noise)
{
    std::size_t halfWidth = 1;
    if (noise > 0) {
        const double slope = slopePerSample(n, c, low, high);
        if (slope > 0) {
            const double wanted = std::ceil(kFitWidthInNoise * noise / slope);
            halfWidth = static_cast<std::size_t>(std::clamp(wanted, 1.0, static_cast<double>(kMaxFitHalfWidth)));
        }
    }
    double at = crossingNear(n, c, halfWidth, low, high, level);
    if (halfWidth > 1) {
        // Centre the fit on what it found and fit again.
        const auto& t = n.series.t;
        const auto next = std::upper_bound(t.begin() + static_cast<std::ptrdiff_t>(low),
                                           t.begin() + static_cast<std::ptrdiff_t>(high) + 1, at);
        const std::size_t after = static_cast<std::size_t>(next - t.begin());
        const std::size_t centre = std::clamp(after, low + 1, high) - 1;
        at = crossingNear(n, centre, halfWidth, low, high, level);
    }
    return at;
}

std::optional<Step> measure(const Series& w, const Plateau& before, const Plateau& after, double minStep,
                            std::span<const double> markersS)
{
    Step step;
    step.levelBefore = before.settledLevel;
    step.levelAfter = after.settledLevel;
    step.size = step.levelAfter - step.levelBefore;
    if (std::abs(step.size) < minStep)
        return std::nullopt;
    step.leavesS = before.endS;
    step.reachesS = after.startS;

    // The noise, from the ends of the plateaus nearest the change.
    const std::size_t fromBefore = std::min(kNoiseSamples, before.last - before.first + 1);
    const std::size_t fromAfter = std::min(kNoiseSamples, after.last - after.first + 1);
    const double beforeNoise = noiseOf(valuesIn(w, {before.last + 1 - fromBefore, before.last + 1}));
    const double afterNoise = noiseOf(valuesIn(w, {after.last + 1 - fromAfter, after.last + 1}));
    step.noiseMmhg = std::max(beforeNoise, afterNoise);
    const double noise = step.noiseMmhg / std::abs(step.size);

    const Normalised n{w, step.levelBefore, step.size};
    // The crossings may lie a little inside either plateau (the band lets a
    // plateau begin before the signal has quite settled), so look from the
    // middle of the one before to the middle of the one after.
    const std::size_t low = before.first + (before.last - before.first) / 2;
    const std::size_t high = after.first + (after.last - after.first + 1) / 2;
    // Half-way is far from both levels, clear of the noise.
    std::size_t half = before.last;
    while (half < high && n.y(half + 1) < 0.5)
        ++half;
    if (half >= high)
        return std::nullopt;
    // Back from half-way to the last sample below 10 %, on to the first at 90 %.
    std::size_t c10 = half;
    while (c10 > low && n.y(c10) >= 0.1)
        --c10;
    std::size_t c90 = half + 1;
    while (c90 < high && n.y(c90) < 0.9)
        ++c90;
    if (c90 == 0)
        return std::nullopt;
    step.at10S = crossing(n, c10, low, high, 0.1, noise);
    step.at90S = crossing(n, c90 - 1, low, high, 0.9, noise);
    if (step.at90S < step.at10S)
        step.at90S = step.at10S;

    const auto firstAfter = std::upper_bound(markersS.begin(), markersS.end(), step.at10S);
    if (firstAfter != markersS.begin() && *(firstAfter - 1) >= before.startS)
        step.markerS = *(firstAfter - 1);
    return step;
}

ResponseSpread spreadOf(std::vector<double> times)
{
    ResponseSpread s;
    s.count = times.size();
    if (times.empty())
        return s;
    s.medianS = quantileOf(times, 0.5);
    s.lowerQuartileS = quantileOf(times, 0.25);
    s.upperQuartileS = quantileOf(times, 0.75);
    const auto [low, high] = std::minmax_element(times.begin(), times.end());
    s.minS = *low;
    s.maxS = *high;
    return s;
}

} // namespace

PlateauOptions StepOptions::plateauOptions() const
{
    PlateauOptions p;
    p.minDurationS = minPlateauS;
    p.bandMmhg = plateauBandMmhg > 0 ? plateauBandMmhg : minStepMmhg / 2;
    return p;
}

std::optional<double> Step::delayS() const
{
    if (!markerS)
        return std::nullopt;
    return at10S - *markerS;
}

std::optional<double> Step::totalResponseS() const
{
    if (!markerS)
        return std::nullopt;
    return at90S - *markerS;
}

std::vector<Step> stepsBetween(const Series& waveform, const std::vector<Plateau>& plateaus,
                               const StepOptions& options, std::span<const double> markersS)
{
    std::vector<Step> steps;
    for (std::size_t k = 1; k < plateaus.size(); ++k) {
        if (auto step = measure(waveform, plateaus[k - 1], plateaus[k], options.minStepMmhg, markersS))
            steps.push_back(*step);
    }
    return steps;
}

std::vector<Step> findSteps(const Series& waveform, TimeRange range, const StepOptions& options,
                            std::span<const double> markersS)
{
    const auto plateaus = findPlateaus(waveform, indexRange(waveform, range), options.plateauOptions());
    return stepsBetween(waveform, plateaus, options, markersS);
}

StepRunSummary summariseSteps(std::span<const Step> steps)
{
    std::vector<double> rises;
    std::vector<double> falls;
    for (const Step& s : steps)
        (s.rising() ? rises : falls).push_back(s.responseS());
    return {spreadOf(std::move(rises)), spreadOf(std::move(falls))};
}

} // namespace analysis
