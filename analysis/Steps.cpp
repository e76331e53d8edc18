#include "analysis/Steps.h"

#include "analysis/CurveFit.h"
#include "analysis/ReasonText.h"
#include "analysis/SampleClock.h"
#include "analysis/SeriesMath.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace analysis {

namespace {

// Samples of the plateaus used to judge the noise, from each side.
constexpr std::size_t kNoiseSamples = 500;
// The fit around a crossing reaches out until the signal has changed by this
// many noise deviations on either side, so the noise averages out while the
// curve stays close to straight.
constexpr double kFitWidthInNoise = 4;
constexpr std::size_t kMaxFitHalfWidth = 50;
// From this half width on, the fit is a parabola.
constexpr std::size_t kCurvedFitLeast = 3;
// A fit reaches no further than this share of the change's 10-90 % to
// either side of its crossing: over that the change may bend more than a
// parabola follows.
constexpr double kFitReachInEdge = 0.6;
// A fit grows until it knows the slope at the crossing to this share of
// itself; where it cannot grow so far and knows it only to more than
// kLooseSlopeShare, the time's uncertainty is taken with the slope less two
// of its standard deviations.
constexpr double kSlopeShare = 0.1;
constexpr double kLooseSlopeShare = 0.25;
// Noise up to this is the readout's rounding, not noise that moves samples
// across a level at random.
constexpr double kDigitNoiseMmhg = 0.2;
// A sample this unlikely to lie on the other side of a level (3.7 noise
// deviations from it) adds nothing to a crossing's uncertainty.
constexpr double kNegligibleFlip = 1e-4;
// Plateaus looked for again on a fast square wave last at least this long.
constexpr double kShortestPlateauS = 0.1;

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

// A sample given another value than the series holds: none by default.
struct Replaced {
    std::size_t index = std::numeric_limits<std::size_t>::max();
    double y = 0;
};

// A least-squares line (degree 1) or parabola (degree 2) through samples
// [first, last], on times relative to `origin`.
CurveFit fitThrough(const Normalised& n, std::size_t first, std::size_t last, double origin, int degree = 1,
                    Replaced replaced = {})
{
    const SeriesTimes& t = n.series.t;
    CurveSums sums;
    for (std::size_t i = first; i <= last; ++i)
        sums.add(t[i] - origin, i == replaced.index ? replaced.y : n.y(i));
    return sums.fit(degree);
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
// rises through it; `c` is a sample pair (c, c + 1) near it. `edgeSamples`
// is how many samples the change takes from 10 to 90 %. Without noise, the
// linear interpolation between the pair; with noise, a curve fitted to the
// samples around the counted crossing, as wide as the noise asks for but
// not so wide that it leaves the part of the change it stands for: a line
// where a sample or two on either side suffice, a parabola where the fit
// reaches further, for the change bends (most near its ends, where a line
// would lie inside the bend and meet the level late). `sigmaS` is set to
// the standard deviation of the time found: from the noise (or the fit's
// own scatter, which also shows a curve it does not follow) and the slope,
// and, where `countMayFlip` (noise beyond the readout's last digits), from
// samples near the level that the noise may put on either side of it.
double crossing(const Normalised& n, std::size_t c, std::size_t low, std::size_t high, double level, double noise,
                double edgeSamples, bool countMayFlip, double& sigmaS)
{
    sigmaS = 0;
    if (!(noise > 0))
        return crossingNear(n, c, 1, low, high, level);
    const auto widest = static_cast<std::size_t>(
        std::clamp(std::floor(kFitReachInEdge * edgeSamples), 1.0, static_cast<double>(kMaxFitHalfWidth)));
    const auto degreeFor = [](std::size_t half) { return half >= kCurvedFitLeast ? 2 : 1; };
    const SeriesTimes& t = n.series.t;
    const auto windowOf = [&](std::size_t pair, std::size_t half) {
        const std::size_t first = pair + 1 >= low + half ? std::max(low, pair + 1 - half) : low;
        return std::pair(first, std::min(high, pair + half));
    };
    // The fit grows from a sample on either side until it is wide enough
    // for the noise where the signal crosses (the slope there, not the
    // change's mean: near its ends the signal moves several times slower)
    // and knows that slope to within a share of itself: a slope from two
    // noisy samples may be anything, and so would the time's uncertainty.
    std::size_t halfWidth = 1;
    for (;;) {
        c = countedPair(n, c, 2 * halfWidth + 2, low, high, level);
        const auto [first, last] = windowOf(c, halfWidth);
        const CurveFit there = fitThrough(n, first, last, t[c], degreeFor(halfWidth));
        const double middle = there.risingThrough(level).value_or((t[first] + t[last]) / 2 - t[c]);
        const double slope = there.slopeAt(middle);
        const double slopeSd = noise * std::sqrt(there.slopeLeverageAt(middle));
        const double perSample
            = slope * (t[last] - t[first]) / static_cast<double>(std::max<std::size_t>(1, last - first));
        double wanted
            = perSample > 0 ? std::ceil(kFitWidthInNoise * noise / perSample) : 2.0 * static_cast<double>(halfWidth);
        if (!(slopeSd <= kSlopeShare * slope))
            wanted = std::max(wanted, static_cast<double>(halfWidth + std::max<std::size_t>(1, halfWidth / 2)));
        wanted = std::min(wanted, static_cast<double>(widest));
        if (wanted <= static_cast<double>(halfWidth))
            break;
        halfWidth = static_cast<std::size_t>(wanted);
    }
    const int degree = degreeFor(halfWidth);

    const auto [from, to] = windowOf(c, halfWidth);
    const CurveFit fit = fitThrough(n, from, to, t[c], degree);
    const double midway = (t[c] + t[std::min(high, c + 1)]) / 2;
    // Without a crossing, anywhere in the samples it was fitted to.
    sigmaS = (t[to] - t[from]) / 2;
    const std::optional<double> x = fit.risingThrough(level);
    if (!x)
        return midway;
    const double at = t[c] + *x;
    // A fit that puts the crossing outside its own samples is no better
    // than the count.
    if (at < t[from] || at > t[to])
        return midway;
    const double slope = fit.slopeAt(*x);
    const double scatter = std::max(noise, fit.residualSd);
    // Two noisy samples next to each other can make the edge look steeper
    // than it is, and the time better known than it is: the noise is
    // divided by the smaller of the fit's slope and that of a line through
    // twice as many samples, and where the fit could not grow until it knew
    // its slope well (a change of a few samples), by its slope less two of
    // its standard deviations.
    const auto [wideFrom, wideTo] = windowOf(c, std::max<std::size_t>(2, 2 * halfWidth));
    const CurveFit wide = fitThrough(n, wideFrom, wideTo, t[c]);
    const double slopeSd = scatter * std::sqrt(fit.slopeLeverageAt(*x));
    double steep = std::min(slope, wide.b);
    if (slopeSd > kLooseSlopeShare * slope)
        steep = std::min(steep, slope - 2 * slopeSd);
    if (steep > 0)
        sigmaS = scatter / steep * std::sqrt(fit.leverageAt(*x));
    if (!countMayFlip)
        return at;

    // The window is built around a count of the samples below the level,
    // and each sample near the level may lie on either side of it by the
    // noise, with the chance `flip` from how near the fit puts it to the
    // level. A sample below that the noise puts above moves the counted pair
    // down by one, a sample above put below moves it up. The time then
    // changes by a jump: where the signal is straight and the fit narrow
    // (a sample on either side) by none, for the sample passes the level
    // just where the time moves to. Each sample adds its own chance of
    // flipping, flip * (1 - flip), times the square of its jump, taken with
    // that sample at the level.
    const auto flipChance = [&](std::size_t i) {
        const double z = std::abs(level - fit.valueAt(t[i] - t[c])) / noise;
        return 0.5 * std::erfc(z / std::sqrt(2.0));
    };
    const auto belowLevel = [&](std::size_t i) { return fit.valueAt(t[i] - t[c]) < level; };
    // The time from the window of `pair`. The flipped sample lies just past
    // the level, inside the window, so the time stays within its samples.
    const auto takenFrom = [&](std::size_t pair, Replaced replaced) {
        const auto [f, l] = windowOf(pair, halfWidth);
        const std::optional<double> when = fitThrough(n, f, l, t[pair], degree, replaced).risingThrough(level);
        if (!when)
            return (t[pair] + t[std::min(high, pair + 1)]) / 2;
        return std::clamp(t[pair] + *when, t[f], t[l]);
    };
    const std::size_t reach = 2 * halfWidth + 2;
    const std::size_t countedFrom = c >= low + reach ? c - reach : low;
    const std::size_t countedTo = std::min(high, c + 1 + reach);
    double jumps = 0;
    for (std::size_t i = countedFrom; i <= countedTo; ++i) {
        const double flip = flipChance(i);
        if (flip < kNegligibleFlip)
            continue;
        const bool below = belowLevel(i);
        if (below ? c <= low : c + 1 >= high)
            continue;
        const Replaced atLevel{i, level};
        const double jump = takenFrom(below ? c - 1 : c + 1, atLevel) - takenFrom(c, atLevel);
        jumps += flip * (1 - flip) * jump * jump;
    }
    // A wider fit on a curved stretch (near the ends of a change) moves
    // with its window besides: the crossing of the curve fitted one sample
    // down or up, on the samples as they are, weighted by the chance of the
    // samples in the window that would move the count that way.
    double moves = 0;
    if (halfWidth >= 2) {
        double downChance = 0;
        double upChance = 0;
        for (std::size_t i = from; i <= to; ++i) {
            const double flip = flipChance(i);
            (belowLevel(i) ? downChance : upChance) += flip * (1 - flip);
        }
        for (const std::size_t other : {c > low ? c - 1 : c, std::min(high > 0 ? high - 1 : c, c + 1)}) {
            if (other == c)
                continue;
            const auto [otherFrom, otherTo] = windowOf(other, halfWidth);
            const std::optional<double> shifted
                = fitThrough(n, otherFrom, otherTo, t[other], degree).risingThrough(level);
            if (!shifted)
                continue;
            const double move = t[other] + *shifted - at;
            moves += (other < c ? downChance : upChance) * move * move;
        }
    }
    sigmaS = std::sqrt(sigmaS * sigmaS + jumps + moves);
    return at;
}

double crossingNear(const Normalised& n, std::size_t c, std::size_t halfWidth, std::size_t low, std::size_t high,
                    double level)
{
    const std::size_t first = c + 1 >= low + halfWidth ? std::max(low, c + 1 - halfWidth) : low;
    const std::size_t last = std::min(high, c + halfWidth);
    const SeriesTimes& t = n.series.t;
    const CurveFit line = fitThrough(n, first, last, t[c]);
    if (!(line.b > 0) || !std::isfinite(line.b))
        return (t[c] + t[std::min(high, c + 1)]) / 2;
    return t[c] + (level - line.a) / line.b;
}

// A step as measured, with the tolerance its response time is judged by.
struct Measured {
    Step step;
    double toleranceS = 0;
};

std::optional<Measured> measure(const Series& w, const Plateau& before, const Plateau& after,
                                const StepOptions& options)
{
    Measured m;
    Step& step = m.step;
    step.levelBefore = before.level;
    step.levelAfter = after.level;
    step.size = step.levelAfter - step.levelBefore;
    // A change whose size lies under the smallest step only by less than
    // the noise on the two levels allows is no less a step than one just
    // over it: counted, and said to be that close. A change the noise
    // could make by itself is none.
    const double sizeUncertainty = 3 * std::hypot(before.levelSd, after.levelSd);
    const double size = std::abs(step.size);
    std::string sizeNote;
    if (size < options.minStepMmhg) {
        if (size + sizeUncertainty < options.minStepMmhg || size <= sizeUncertainty)
            return std::nullopt;
        sizeNote = "its size of " + fixedText(size, 2) + " mmHg lies under the smallest step of "
            + fixedText(options.minStepMmhg, 1) + " mmHg only within the noise on its levels (+-"
            + fixedText(sizeUncertainty, 2) + " mmHg)";
    }
    step.levelUncertaintyMmhg = 3 * std::max(before.levelSd, after.levelSd);
    if (step.levelUncertaintyMmhg > options.levelToleranceMmhg) {
        const Plateau& worse = before.levelSd >= after.levelSd ? before : after;
        step.levelNote = "the level " + std::string(&worse == &before ? "before" : "after") + " is known only to +-"
            + fixedText(step.levelUncertaintyMmhg, 1) + " mmHg (noise on a plateau of "
            + fixedText(worse.durationS(), 2) + " s)";
    }
    if (!sizeNote.empty())
        step.levelNote = step.levelNote.empty() ? sizeNote : step.levelNote + "; " + sizeNote;
    step.leavesS = before.endS;
    step.reachesS = after.startS;
    step.at10S = step.at90S = std::numeric_limits<double>::quiet_NaN();

    // Samples lost inside the change leave its times unknown.
    for (std::size_t i = before.last; i < after.first; ++i) {
        const double gap = w.t[i + 1] - w.t[i];
        if (gap > kMinSampleGapS) {
            step.notMeasurableReason = "no samples for " + fixedText(gap, 1) + " s from " + fixedText(w.t[i], 2)
                + " s (a gap in the arrivals) inside the change";
            return m;
        }
    }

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
    // How many samples the change takes from 10 to 90 %.
    const auto edgeSamples = static_cast<double>(std::max<std::size_t>(1, c90 - c10));
    double sigma10 = 0;
    double sigma90 = 0;
    // Noise within twice the readout's last digit (0.1 mmHg) is the
    // rounding of samples that are as exact as the readout shows them.
    const bool mayFlip = step.noiseMmhg > kDigitNoiseMmhg;
    step.at10S = crossing(n, c10, low, high, 0.1, noise, edgeSamples, mayFlip, sigma10);
    step.at90S = crossing(n, c90 - 1, low, high, 0.9, noise, edgeSamples, mayFlip, sigma90);
    if (step.at90S < step.at10S)
        step.at90S = step.at10S;
    const double period = w.t[half + 1] - w.t[half];
    step.uncertaintyS = 3 * std::hypot(sigma10, sigma90);
    m.toleranceS = std::max({options.responseToleranceS, period, options.responseToleranceShare * step.responseS()});
    return m;
}

// The middle of a step's change, where the phases on either side meet.
double middleOf(const Step& s)
{
    return (s.leavesS + s.reachesS) / 2;
}

// Why a measured step's response time cannot be given, if it cannot:
// a phase beside it too short for the signal to settle, or noise.
// `tolerancesS` holds each step's tolerance (Measured::toleranceS).
std::string judged(const std::vector<Step>& steps, std::span<const double> tolerancesS, std::size_t k,
                   const StepOptions& options)
{
    const Step& s = steps[k];
    double phase = std::numeric_limits<double>::infinity();
    if (k > 0)
        phase = std::min(phase, middleOf(s) - middleOf(steps[k - 1]));
    if (k + 1 < steps.size())
        phase = std::min(phase, middleOf(steps[k + 1]) - middleOf(s));
    const bool uncertain = s.uncertaintyS > tolerancesS[k];
    const std::string noisy = "noise of " + fixedText(s.noiseMmhg, 1) + " mmHg on a step of "
        + fixedText(std::abs(s.size), 1) + " mmHg: the response time is known only to +-"
        + fixedText(s.uncertaintyS * 1000, 0) + " ms";
    const std::string tooShort = "a phase of " + fixedText(phase, 2)
        + " s beside it is too short for the signal to settle (about "
        + fixedText(options.settledInResponses * s.responseS(), 2) + " s needed for a response of "
        + fixedText(s.responseS() * 1000, 0) + " ms)";
    // Too short even for the shortest response the noise allows; or, where
    // the noise hides the response anyway, perhaps too short as well.
    if (phase < options.settledInResponses * (s.responseS() - s.uncertaintyS))
        return tooShort;
    if (uncertain && phase < options.settledInResponses * s.responseS())
        return noisy + "; and " + tooShort;
    if (uncertain)
        return noisy;
    return {};
}

// The latest marker on the plateau before, up to the 10 % point.
void placeMarker(Step& step, double plateauStartS, std::span<const double> markersS)
{
    const auto firstAfter = std::upper_bound(markersS.begin(), markersS.end(), step.at10S);
    if (firstAfter != markersS.begin() && *(firstAfter - 1) >= plateauStartS)
        step.markerS = *(firstAfter - 1);
}

// Where the waveform swings between two levels (a square wave), how often
// it crosses from one to the other and how short its shorter phases are.
struct Alternation {
    std::size_t edges = 0;
    double swingMmhg = 0;
    double shortPhaseS = 0; // the tenth percentile of the phases
};

Alternation alternationIn(const Series& w, IndexRange indices, double minStep)
{
    Alternation a;
    if (indices.size() < 3)
        return a;
    constexpr std::size_t kLooked = 100'000;
    const std::size_t stride = indices.size() / kLooked + 1;
    std::vector<double> some;
    some.reserve(indices.size() / stride + 1);
    for (std::size_t i = indices.begin; i < indices.end; i += stride)
        some.push_back(w.v[i]);
    const double low = quantileOf(some, 0.05);
    const double high = quantileOf(std::move(some), 0.95);
    a.swingMmhg = high - low;
    if (a.swingMmhg < minStep)
        return a;
    // Crossings of the upper third upwards and the lower third downwards:
    // noise well below the swing cannot make one.
    const double up = high - a.swingMmhg / 3;
    const double down = low + a.swingMmhg / 3;
    int state = 0;
    double lastEdge = 0;
    std::vector<double> phases;
    for (std::size_t i = indices.begin; i < indices.end; ++i) {
        const int now = w.v[i] > up ? 1 : (w.v[i] < down ? -1 : state);
        if (now == state)
            continue;
        if (state != 0) {
            if (a.edges > 0)
                phases.push_back(w.t[i] - lastEdge);
            ++a.edges;
            lastEdge = w.t[i];
        }
        state = now;
    }
    if (!phases.empty())
        a.shortPhaseS = quantileOf(std::move(phases), 0.1);
    return a;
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

namespace {

// The plateaus found with `plateauOptions` and the steps between them;
// `noiseMmhg`, if given, is set to the noise the plateaus were judged by.
StepSearch searchAt(const Series& waveform, IndexRange indices, const PlateauOptions& plateauOptions,
                    const StepOptions& options, std::span<const double> markersS, double* noiseMmhg = nullptr)
{
    StepSearch found;
    PlateauSearch plateaus = searchPlateaus(waveform, indices, plateauOptions);
    found.steps = stepsBetween(waveform, plateaus.plateaus, options, markersS);
    found.plateaus = std::move(plateaus.plateaus);
    found.notMeasurableReason = std::move(plateaus.notMeasurableReason);
    if (noiseMmhg)
        *noiseMmhg = plateaus.noiseMmhg;
    return found;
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

std::optional<double> Step::measuredResponseS() const
{
    if (!measurable())
        return std::nullopt;
    return responseS();
}

std::vector<Step> stepsBetween(const Series& waveform, const std::vector<Plateau>& plateaus, const StepOptions& options,
                               std::span<const double> markersS)
{
    // The steps are judged where they were measured, in one vector: a
    // week's run has hundreds of thousands. Judging step k reads only where
    // its neighbours' changes lie, which judging them leaves as it was.
    std::vector<Step> steps;
    std::vector<double> tolerancesS;
    std::vector<double> plateauStarts;
    const std::size_t most = plateaus.empty() ? 0 : plateaus.size() - 1;
    steps.reserve(most);
    tolerancesS.reserve(most);
    plateauStarts.reserve(most);
    for (std::size_t k = 1; k < plateaus.size(); ++k) {
        if (auto m = measure(waveform, plateaus[k - 1], plateaus[k], options)) {
            steps.push_back(std::move(m->step));
            tolerancesS.push_back(m->toleranceS);
            plateauStarts.push_back(plateaus[k - 1].startS);
        }
    }
    for (std::size_t k = 0; k < steps.size(); ++k) {
        Step& step = steps[k];
        if (step.measurable())
            step.notMeasurableReason = judged(steps, tolerancesS, k, options);
        if (step.measurable()) {
            placeMarker(step, plateauStarts[k], markersS);
        } else {
            step.at10S = step.at90S = std::numeric_limits<double>::quiet_NaN();
            step.uncertaintyS = 0;
        }
    }
    return steps;
}

StepSearch searchSteps(const Series& waveform, IndexRange indices, const StepOptions& options,
                       std::span<const double> markersS)
{
    double noiseMmhg = 0;
    StepSearch found = searchAt(waveform, indices, options.plateauOptions(), options, markersS, &noiseMmhg);

    // A square wave faster than the plateaus allow: more edges than steps.
    const Alternation alternation = alternationIn(waveform, indices, options.minStepMmhg);
    // (With noise over an eighteenth of the swing, noise alone crosses.)
    if (alternation.edges > found.steps.size() + 2 && alternation.shortPhaseS < 2 * options.minPlateauS
        && 18 * noiseMmhg < alternation.swingMmhg) {
        // A week of such a wave has hundreds of thousands of plateaus and
        // steps either way: the first search's are let go of while the
        // second runs, and found again in the rare case they are kept.
        const std::size_t firstSteps = found.steps.size();
        found = {};
        PlateauOptions faster = options.plateauOptions();
        faster.shortPhases = true;
        faster.minDurationS = std::clamp(alternation.shortPhaseS / 3, kShortestPlateauS, options.minPlateauS);
        // Its steps are the whole swing, so the band may be a quarter of it.
        faster.bandMmhg = std::max(faster.bandMmhg, alternation.swingMmhg / 4);
        PlateauSearch again = searchPlateaus(waveform, indices, faster);
        // A phase cut by the range's start or end may not have settled, and
        // a core that short cannot tell.
        std::erase_if(again.plateaus,
                      [&](const Plateau& p) { return p.first == indices.begin || p.last + 1 == indices.end; });
        std::vector<Step> steps = stepsBetween(waveform, again.plateaus, options, markersS);
        if (steps.size() > firstSteps) {
            found.steps = std::move(steps);
            found.plateaus = std::move(again.plateaus);
        } else {
            const std::string againReason = std::move(again.notMeasurableReason);
            steps = {};
            again = {};
            found = searchAt(waveform, indices, options.plateauOptions(), options, markersS);
            if (found.steps.empty())
                found.notMeasurableReason = againReason;
        }
    }
    if (found.steps.empty() && found.notMeasurableReason.empty() && alternation.edges > 2)
        found.notMeasurableReason = "the waveform swings by " + fixedText(alternation.swingMmhg, 1)
            + " mmHg but holds no level long enough to measure a step (phases as short as "
            + fixedText(alternation.shortPhaseS, 2) + " s)";
    return found;
}

std::vector<Step> findSteps(const Series& waveform, TimeRange range, const StepOptions& options,
                            std::span<const double> markersS)
{
    return searchSteps(waveform, indexRange(waveform, range), options, markersS).steps;
}

StepRunSummary summariseSteps(std::span<const Step> steps)
{
    std::vector<double> rises;
    std::vector<double> falls;
    std::size_t risesLeft = 0;
    std::size_t fallsLeft = 0;
    for (const Step& s : steps) {
        if (s.measurable())
            (s.rising() ? rises : falls).push_back(s.responseS());
        else
            ++(s.rising() ? risesLeft : fallsLeft);
    }
    StepRunSummary summary{spreadOf(std::move(rises)), spreadOf(std::move(falls))};
    summary.rises.notMeasured = risesLeft;
    summary.falls.notMeasured = fallsLeft;
    return summary;
}

} // namespace analysis
