#include "analysis/Plateaus.h"

#include <cmath>
#include <deque>
#include <optional>
#include <utility>

namespace analysis {

namespace {

// Samples this many noise deviations from the median belong to a change,
// not to the plateau; without noise, the readout's last digit decides.
constexpr double kCoreInNoise = 4.0;
constexpr double kCoreFloorMmhg = 0.05;
constexpr std::size_t kCoreSmoothing = 25;
// The range's noise is judged on at most this many evenly spread neighbours.
constexpr std::size_t kNoisePairs = 100'000;

// Noise as noiseOf() judges it, on neighbouring pairs spread over the range.
double noiseIn(const std::vector<double>& v, IndexRange indices)
{
    if (indices.size() < 3)
        return 0;
    const std::size_t stride = indices.size() / kNoisePairs + 1;
    std::vector<double> differences;
    differences.reserve(indices.size() / stride + 1);
    for (std::size_t i = indices.begin + 1; i < indices.end; i += stride)
        differences.push_back(std::abs(v[i] - v[i - 1]));
    return medianOf(std::move(differences)) / (0.6745 * std::sqrt(2.0));
}

// The mean of `count` samples from `first`, forwards or backwards.
double meanFrom(const std::vector<double>& v, std::size_t first, std::size_t count, bool forwards)
{
    double sum = 0;
    for (std::size_t k = 0; k < count; ++k)
        sum += v[forwards ? first + k : first - k];
    return sum / static_cast<double>(count);
}

std::optional<Plateau> describe(const Series& series, std::size_t first, std::size_t last, double minCoreS)
{
    Plateau p;
    p.first = first;
    p.last = last;
    p.startS = series.t[first];
    p.endS = series.t[last];
    const auto values = valuesIn(series, {first, last + 1});
    p.stats = momentsOf(values);
    const double median = medianOf({values.begin(), values.end()});
    // Judge the ends on short means, so one noisy sample neither ends the
    // trimming early nor late.
    const double noise = noiseOf(values);
    const std::size_t n = last - first + 1;
    const std::size_t span = noise > 0 ? std::min<std::size_t>(kCoreSmoothing, n / 4 + 1) : 1;
    const double reach = std::max(kCoreInNoise * noise / std::sqrt(static_cast<double>(span)), kCoreFloorMmhg);
    const std::vector<double>& v = series.v;
    p.coreFirst = first;
    while (p.coreFirst + span <= last && std::abs(meanFrom(v, p.coreFirst, span, true) - median) > reach)
        ++p.coreFirst;
    p.coreLast = last;
    while (p.coreLast >= p.coreFirst + span && std::abs(meanFrom(v, p.coreLast, span, false) - median) > reach)
        --p.coreLast;
    // A plateau still on its way to a level has no settled core to speak of.
    if (series.t[p.coreLast] - series.t[p.coreFirst] < minCoreS)
        return std::nullopt;
    p.level = momentsOf(valuesIn(series, {p.coreFirst, p.coreLast + 1})).mean;
    return p;
}

} // namespace

std::vector<Plateau> findPlateaus(const Series& series, IndexRange indices, const PlateauOptions& options)
{
    std::vector<Plateau> plateaus;
    if (indices.empty())
        return plateaus;
    const std::vector<double>& v = series.v;
    const std::vector<double>& t = series.t;

    // For every start i the furthest j with max - min of [i, j] within the
    // band; j only moves forward, so two queues of candidate extremes keep
    // the whole scan linear.
    const auto keep = [&](std::size_t first, std::size_t last) {
        if (auto p = describe(series, first, last, options.minDurationS / 2))
            plateaus.push_back(*p);
    };
    const double band = std::max(options.bandMmhg, options.bandInNoise * noiseIn(v, indices));
    std::deque<std::size_t> highs;
    std::deque<std::size_t> lows;
    std::size_t j = indices.begin; // one past the window's last sample
    bool open = false;
    std::size_t openFirst = 0;
    std::size_t openLast = 0;
    for (std::size_t i = indices.begin; i < indices.end; ++i) {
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
    return plateaus;
}

} // namespace analysis
