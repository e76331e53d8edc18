#include "analysis/Plateaus.h"

#include <deque>

namespace analysis {

namespace {

Plateau describe(const Series& series, std::size_t first, std::size_t last)
{
    Plateau p;
    p.first = first;
    p.last = last;
    p.startS = series.t[first];
    p.endS = series.t[last];
    p.stats = momentsOf(valuesIn(series, {first, last + 1}));
    const std::size_t half = first + (last - first + 1) / 2;
    p.settledLevel = momentsOf(valuesIn(series, {half, last + 1})).mean;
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
            if (high - low > options.bandMmhg)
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
                    plateaus.push_back(describe(series, openFirst, openLast));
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
        plateaus.push_back(describe(series, openFirst, openLast));
    return plateaus;
}

} // namespace analysis
