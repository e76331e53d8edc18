#include "analysis/Plateaus.h"

#include "analysis/ReasonText.h"
#include "analysis/SampleClock.h"
#include "analysis/WorkCheckpoint.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <optional>
#include <utility>

namespace analysis {

namespace {

// Samples this many noise deviations from the level belong to a change,
// not to the plateau; without noise, the readout's last digit decides.
constexpr double kCoreInNoise = 4.0;
constexpr double kCoreFloorMmhg = 0.05;
constexpr std::size_t kCoreSmoothing = 25;
// The range's noise and rate are judged on at most this many evenly spread
// neighbours.
constexpr std::size_t kPairs = 100'000;

constexpr double kPi = 3.14159265358979323846;
// Noise up to this is the readout's rounding (its last digit is 0.1 mmHg).
constexpr double kDigitNoiseMmhg = 0.2;

// The z with a share q of a standard normal below it, 0 < q < 1.
double normalQuantile(double q)
{
    double low = -10;
    double high = 10;
    for (int k = 0; k < 60; ++k) {
        const double mid = (low + high) / 2;
        (0.5 * std::erfc(-mid / std::sqrt(2.0)) < q ? low : high) = mid;
    }
    return (low + high) / 2;
}

// The noise's standard deviation from neighbouring pairs spread over the
// range. The lower quartile of their differences, not the median: on a
// breath simulator's square wave most pairs may lie on its edges, and a
// quarter of them still tells the noise.
double noiseIn(const std::vector<double>& v, IndexRange indices)
{
    if (indices.size() < 3)
        return 0;
    const std::size_t stride = indices.size() / kPairs + 1;
    std::vector<double> differences;
    differences.reserve(indices.size() / stride + 1);
    for (std::size_t i = indices.begin + 1; i < indices.end; i += stride)
        differences.push_back(std::abs(v[i] - v[i - 1]));
    // |a - b| of two samples with noise s is |N(0, s sqrt 2)|, whose lower
    // quartile is 0.3186 s sqrt 2.
    return quantileOf(std::move(differences), 0.25) / (0.3186 * std::sqrt(2.0));
}

// The usual time from one sample to the next.
double typicalPeriod(const SeriesTimes& t, IndexRange indices)
{
    if (indices.size() < 2)
        return 0;
    const std::size_t stride = indices.size() / kPairs + 1;
    std::vector<double> steps;
    steps.reserve(indices.size() / stride + 1);
    for (std::size_t i = indices.begin + 1; i < indices.end; i += stride)
        steps.push_back(t[i] - t[i - 1]);
    return medianOf(std::move(steps));
}

// The mean of the `width` samples centred on each sample of `indices`
// (fewer at its ends), in a vector as long as `v`. Each mean is the
// difference of two running sums from the range's start; both ends of the
// window only move forward, so the two sums are carried along rather than
// kept for every sample (a week's waveform would need another 240 MB).
std::vector<double> movingMean(const std::vector<double>& v, IndexRange indices, std::size_t width)
{
    std::vector<double> out(v.size());
    const std::size_t before = width / 2;
    const std::size_t after = width - 1 - before;
    double sumTo = 0; // of the samples before `summedTo`
    double sumFrom = 0; // of the samples before `summedFrom`
    std::size_t summedTo = 0;
    std::size_t summedFrom = 0;
    for (std::size_t i = 0; i < indices.size(); ++i) {
        const std::size_t from = i >= before ? i - before : 0;
        const std::size_t to = std::min(indices.size(), i + after + 1);
        for (; summedTo < to; ++summedTo)
            sumTo += v[indices.begin + summedTo];
        for (; summedFrom < from; ++summedFrom)
            sumFrom += v[indices.begin + summedFrom];
        out[indices.begin + i] = (sumTo - sumFrom) / static_cast<double>(to - from);
    }
    return out;
}

// The mean of `count` samples from `first`, forwards or backwards.
double meanFrom(const std::vector<double>& v, std::size_t first, std::size_t count, bool forwards)
{
    double sum = 0;
    for (std::size_t k = 0; k < count; ++k)
        sum += v[forwards ? first + k : first - k];
    return sum / static_cast<double>(count);
}

std::optional<Plateau> describe(const Series& series, std::size_t first, std::size_t last, double minCoreS,
                                bool laterHalf)
{
    Plateau p;
    p.first = first;
    p.last = last;
    p.startS = series.t[first];
    p.endS = series.t[last];
    const auto values = valuesIn(series, {first, last + 1});
    p.stats = momentsOf(values);
    // The level it settles to: its median, or on a fast square wave the
    // median of its later half, where the phase has come closest to its level.
    const std::size_t n = last - first + 1;
    const double settled = medianOf({values.begin() + static_cast<long>(laterHalf ? n / 2 : 0), values.end()});
    // Judge the ends on short means, so one noisy sample neither ends the
    // trimming early nor late.
    const double noise = noiseOf(values);
    const std::size_t span = noise > 0 ? std::min<std::size_t>(kCoreSmoothing, n / 4 + 1) : 1;
    const double reach = std::max(kCoreInNoise * noise / std::sqrt(static_cast<double>(span)), kCoreFloorMmhg);
    const std::vector<double>& v = series.v;
    p.coreFirst = first;
    while (p.coreFirst + span <= last && std::abs(meanFrom(v, p.coreFirst, span, true) - settled) > reach)
        ++p.coreFirst;
    p.coreLast = last;
    while (p.coreLast >= p.coreFirst + span && std::abs(meanFrom(v, p.coreLast, span, false) - settled) > reach)
        --p.coreLast;
    // A mean that passed may still reach into the change by half its span.
    if (p.coreLast - p.coreFirst > 4 * span) {
        p.coreFirst += span / 2;
        p.coreLast -= span / 2;
    }
    // A plateau still on its way to a level has no settled core to speak of.
    if (series.t[p.coreLast] - series.t[p.coreFirst] < minCoreS)
        return std::nullopt;
    // A short plateau may still be closing in on its level: its later half
    // is nearest. A long one has settled long before its middle.
    const bool late = laterHalf || series.t[p.coreLast] - series.t[p.coreFirst] < 4 * minCoreS;
    // Under noise the core's ends were judged on means of `span` samples,
    // which reach into the change by up to half of that: on a short phase
    // those few samples of the edge pull its mean towards the other level.
    // They are left out.
    std::size_t levelFirst = p.coreFirst;
    std::size_t levelLast = p.coreLast;
    if (span > 1 && levelLast - levelFirst > 2 * span) {
        levelFirst += span / 2;
        levelLast -= span / 2;
    }
    if (late)
        levelFirst += (levelLast - levelFirst) / 2;
    const auto levelValues = valuesIn(series, {levelFirst, levelLast + 1});
    const std::size_t count = levelValues.size();
    p.level = momentsOf(levelValues).mean;
    p.levelSd = noise / std::sqrt(static_cast<double>(count));
    // The board sends no value below 0: near 0 the noise below is cut off
    // and the mean reads high (by 0.4 noise deviations at a level of 0).
    // Noise within the readout's last digits cuts nothing that matters.
    const std::size_t cut = static_cast<std::size_t>(
        std::count_if(levelValues.begin(), levelValues.end(), [](double x) { return x <= 0; }));
    if (noise > kDigitNoiseMmhg && cut > 0 && cut < count) {
        // The share of samples cut at 0 tells how far the level lies above
        // it: a share q below 0 puts the level z(q) noise deviations under 0.
        // Nothing above 0 is cut, so the spread of those samples about the
        // level tells the noise, which the cut samples would understate.
        const double share = static_cast<double>(cut) / static_cast<double>(count);
        const double median = medianOf({levelValues.begin(), levelValues.end()});
        const double floor = std::max(median, 0.0);
        double squares = 0;
        std::size_t above = 0;
        for (const double x : levelValues) {
            if (x > floor) {
                squares += (x - floor) * (x - floor);
                ++above;
            }
        }
        const double sigma = std::max(noise, above > 0 ? std::sqrt(squares / static_cast<double>(above)) : 0.0);
        const double z = normalQuantile(share);
        p.level = -sigma * z;
        // The share's own spread, through the slope of the normal there.
        const double density = std::exp(-z * z / 2) / std::sqrt(2 * kPi);
        p.levelSd = sigma * std::sqrt(share * (1 - share) / static_cast<double>(count)) / density;
    }
    return p;
}

// Overlapping windows can chain across a step little over twice the band:
// one from the level before reaches half-way up, the next from there on to
// the level after. Where a plateau's ends lie further apart than the band
// and the signal went from one to the other quickly (within a quarter of the
// plateau: a step, not a slow drift), it is two, parted half-way.
std::vector<std::pair<std::size_t, std::size_t>> splitAtChanges(const SeriesTimes& t,
                                                                const std::vector<double>& v, std::size_t first,
                                                                std::size_t last, double band, double minDurationS)
{
    std::vector<std::pair<std::size_t, std::size_t>> parts;
    std::vector<std::pair<std::size_t, std::size_t>> todo{{first, last}};
    while (!todo.empty()) {
        const auto [from, to] = todo.back();
        todo.pop_back();
        std::size_t m = 0;
        while (from + m < to && t[from + m] - t[from] < minDurationS / 2)
            ++m;
        m = std::max<std::size_t>(m, 1);
        if (to - from + 1 < 2 * m + 2) {
            parts.emplace_back(from, to);
            continue;
        }
        const double head = meanFrom(v, from, m, true);
        const double tail = meanFrom(v, to, m, false);
        const double change = tail - head;
        if (std::abs(change) <= band) {
            parts.emplace_back(from, to);
            continue;
        }
        std::size_t quarter = from;
        while (quarter < to && (v[quarter] - head) / change < 0.25)
            ++quarter;
        std::size_t threeQuarters = quarter;
        while (threeQuarters < to && (v[threeQuarters] - head) / change < 0.75)
            ++threeQuarters;
        if (t[threeQuarters] - t[quarter] > (t[to] - t[from]) / 4) {
            parts.emplace_back(from, to);
            continue;
        }
        std::size_t half = quarter;
        while (half < threeQuarters && (v[half] - head) / change < 0.5)
            ++half;
        // Later parts first off the stack, so they come out in order.
        todo.emplace_back(half, to);
        todo.emplace_back(from, half - 1);
    }
    return parts;
}

// The plateaus of one stretch without gaps, judged on `v` (the samples or
// their moving mean).
void scan(const Series& series, const std::vector<double>& v, IndexRange indices, double band,
          const PlateauOptions& options, double minCoreS, std::vector<Plateau>& plateaus)
{
    if (indices.empty())
        return;
    const SeriesTimes& t = series.t;
    // For every start i the furthest j with max - min of [i, j] within the
    // band; j only moves forward, so two queues of candidate extremes keep
    // the whole scan linear.
    const auto keep = [&](std::size_t first, std::size_t last) {
        for (const auto& [from, to] : splitAtChanges(t, v, first, last, band, options.minDurationS)) {
            if (auto p = describe(series, from, to, minCoreS, options.shortPhases))
                plateaus.push_back(*p);
        }
    };
    std::deque<std::size_t> highs;
    std::deque<std::size_t> lows;
    std::size_t j = indices.begin; // one past the window's last sample
    bool open = false;
    std::size_t openFirst = 0;
    std::size_t openLast = 0;
    for (std::size_t i = indices.begin; i < indices.end; ++i) {
        checkpointEvery(i - indices.begin, indices.size());
        if (j <= i) {
            j = i;
            highs.clear();
            lows.clear();
        }
        while (j < indices.end) {
            const double high = highs.empty() ? v[j] : std::max(v[highs.front()], v[j]);
            const double low = lows.empty() ? v[j] : std::min(v[lows.front()], v[j]);
            if (high - low > band)
                break;
            while (!highs.empty() && v[highs.back()] <= v[j])
                highs.pop_back();
            highs.push_back(j);
            while (!lows.empty() && v[lows.back()] >= v[j])
                lows.pop_back();
            lows.push_back(j);
            ++j;
        }
        const std::size_t last = j - 1;
        if (t[last] - t[i] >= options.minDurationS) {
            if (open && i <= openLast) {
                openLast = std::max(openLast, last);
            } else {
                if (open)
                    keep(openFirst, openLast);
                open = true;
                openFirst = i;
                openLast = last;
            }
        }
        if (!highs.empty() && highs.front() == i)
            highs.pop_front();
        if (!lows.empty() && lows.front() == i)
            lows.pop_front();
    }
    if (open)
        keep(openFirst, openLast);
}

} // namespace

PlateauSearch searchPlateaus(const Series& series, IndexRange indices, const PlateauOptions& options)
{
    PlateauSearch search;
    if (indices.empty())
        return search;
    const double band = options.bandMmhg;
    const double noise = noiseIn(series.v, indices);
    search.noiseMmhg = noise;

    // The moving mean that holds the noise within the band, no longer than
    // half the minimum duration.
    const double period = typicalPeriod(series.t, indices);
    const double longestS = options.minDurationS / 2;
    const std::size_t most = period > 0 ? std::max<std::size_t>(1, static_cast<std::size_t>(longestS / period)) : 1;
    std::size_t width = 1;
    if (noise > 0 && band > 0) {
        const double wanted = std::ceil(std::pow(options.bandInNoise * noise / band, 2));
        width = static_cast<std::size_t>(std::clamp(wanted, 1.0, static_cast<double>(most)));
        if (options.leastBandInNoise * noise / std::sqrt(static_cast<double>(width)) > band) {
            search.notMeasurableReason = "noise of " + fixedText(noise, 1) + " mmHg (standard deviation) is too large to "
                + "tell a level within " + fixedText(band, 1) + " mmHg over " + fixedText(options.minDurationS, 2) + " s";
            return search;
        }
    }
    search.smoothing = width;
    std::vector<double> smoothed;
    if (width > 1)
        smoothed = movingMean(series.v, indices, width);
    const std::vector<double>& judged = width > 1 ? smoothed : series.v;

    const double minCoreS = options.minCoreS >= 0 ? options.minCoreS : options.minDurationS / 2;
    std::size_t from = indices.begin;
    for (const SampleGap& gap : sampleGaps(timesIn(series, indices))) {
        const std::size_t to = indices.begin + gap.before + 1;
        scan(series, judged, {from, to}, band, options, minCoreS, search.plateaus);
        from = to;
    }
    scan(series, judged, {from, indices.end}, band, options, minCoreS, search.plateaus);
    return search;
}

} // namespace analysis
