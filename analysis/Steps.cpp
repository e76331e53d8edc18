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
constexpr double kFitWidthInNoise = 4;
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
                    double level);

// A least-squares line through samples [first, last], on times relative to
// sample `origin`: its slope per second and its value at the origin.
struct Line {
    double slope = 0;
    double intercept = 0;
};

Line lineThrough(const Normalised& n, std::size_t first, std::size_t last, double origin)
{
    const std::vector<double>& t = n.series.t;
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
    Line line;
    const double spread = count * sxx - sx * sx;
    if (spread > 0) {
        line.slope = (count * sxy - sx * sy) / spread;
        line.intercept = (sy - line.slope * sx) / count;
    }
    return line;
}

// The sample pair (c, c + 1) where a signal rising through `level` is
// counted to cross it: as many samples below the level as lie within `reach`
// of `around`, from the first of them. Noise on a locally straight signal
// adds as many samples below as it takes away, so the count stays true where
// the first and last crossings would not.
std::size_t countedPair(const Normalised& n, std::size_t around, std::size_t reach, std::size_t low, std::size_t high,
                        double level)
{
    const std::size_t first = around >= low + reach ? around - reach : low;
    const std::size_t last = std::min(high, around + 1 + reach);
    std::size_t below = 0;
    for (std::size_t i = first; i <= last; ++i)
        below += n.y(i) < level ? 1 : 0;
    return std::clamp(first + below, first + 1, last) - 1;
}

// The crossing of `level` (between 0 and 1) by a normalised signal that
// rises through it; `c` is a sample pair (c, c + 1) near it. `typicalSlope`
// is a first guess of the slope per sample there. Without noise, the linear
// interpolation between the pair; with noise, a line fitted to the samples
// around the counted crossing, as wide as the noise asks for.
double crossing(const Normalised& n, std::size_t c, std::size_t low, std::size_t high, double level, double noise,
                double typicalSlope)
{
    if (!(noise > 0))
        return crossingNear(n, c, 1, low, high, level);
    const auto halfWidthFor = [noise](double slopePerSample, std::size_t least, std::size_t most) {
        double wanted = static_cast<double>(most);
        if (slopePerSample > 0)
            wanted = std::ceil(kFitWidthInNoise * noise / slopePerSample);
        return static_cast<std::size_t>(std::clamp(wanted, static_cast<double>(least), static_cast<double>(most)));
    };
    const std::vector<double>& t = n.series.t;
    std::size_t halfWidth = halfWidthFor(typicalSlope, 1, kMaxFitHalfWidth);
    c = countedPair(n, c, 2 * halfWidth + 2, low, high, level);

    // The slope where the signal really crosses decides the final width.
    const auto windowOf = [&](std::size_t pair, std::size_t half) {
        const std::size_t first = pair + 1 >= low + half ? std::max(low, pair + 1 - half) : low;
        return std::pair(first, std::min(high, pair + half));
    };
    const auto [first, last] = windowOf(c, halfWidth);
    const double perSample = lineThrough(n, first, last, t[c]).slope * (t[last] - t[first])
        / static_cast<double>(std::max<std::size_t>(1, last - first));
    halfWidth
        = halfWidthFor(perSample, std::max<std::size_t>(1, halfWidth / 2), std::min(kMaxFitHalfWidth, 4 * halfWidth));
    c = countedPair(n, c, 2 * halfWidth + 2, low, high, level);

    const auto [from, to] = windowOf(c, halfWidth);
    const Line line = lineThrough(n, from, to, t[c]);
    const double midway = (t[c] + t[std::min(high, c + 1)]) / 2;
    if (!(line.slope > 0))
        return midway;
    const double at = t[c] + (level - line.intercept) / line.slope;
    // A fit that puts the crossing outside its own samples is no better
    // than the count.
    return at >= t[from] && at <= t[to] ? at : midway;
}

double crossingNear(const Normalised& n, std::size_t c, std::size_t halfWidth, std::size_t low, std::size_t high,
                    double level)
{
    const std::size_t first = c + 1 >= low + halfWidth ? std::max(low, c + 1 - halfWidth) : low;
    const std::size_t last = std::min(high, c + halfWidth);
    const std::vector<double>& t = n.series.t;
    const Line line = lineThrough(n, first, last, t[c]);
    if (!(line.slope > 0) || !std::isfinite(line.slope))
        return (t[c] + t[std::min(high, c + 1)]) / 2;
    return t[c] + (level - line.intercept) / line.slope;
}

std::optional<Step> measure(const Series& w, const Plateau& before, const Plateau& after, double minStep,
                            std::span<const double> markersS)
{
    Step step;
    step.levelBefore = before.level;
    step.levelAfter = after.level;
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
    // The mean slope from 10 to 90 %, per sample, as a first guess.
    const double typical = 0.8 / static_cast<double>(std::max<std::size_t>(1, c90 - c10));
    step.at10S = crossing(n, c10, low, high, 0.1, noise, typical);
    step.at90S = crossing(n, c90 - 1, low, high, 0.9, noise, typical);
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

std::vector<Step> stepsBetween(const Series& waveform, const std::vector<Plateau>& plateaus, const StepOptions& options,
                               std::span<const double> markersS)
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
