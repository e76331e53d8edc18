#include "analysis/OrderStatistic.h"

#include "analysis/WorkCheckpoint.h"

#include <algorithm>

namespace analysis {

namespace {

// At most this many values are left to std::nth_element in one go.
constexpr std::ptrdiff_t kOneGo = 1 << 16;
// Passes before the rest is left to std::nth_element whatever its size: a
// run of poor pivots cannot make the selection slow.
constexpr int kMostPasses = 40;

double medianOfThree(double a, double b, double c)
{
    return std::max(std::min(a, b), std::min(std::max(a, b), c));
}

} // namespace

void selectNth(std::vector<double>& values, std::size_t nth)
{
    auto first = values.begin();
    auto last = values.end();
    const auto target = values.begin() + static_cast<std::ptrdiff_t>(nth);
    for (int pass = 0; last - first > kOneGo && pass < kMostPasses; ++pass) {
        stopIfCancelled();
        const double pivot = medianOfThree(*first, *(first + (last - first) / 2), *(last - 1));
        // Three parts: below the pivot, equal to it, above it. Samples of a
        // few distinct values (tenths of mmHg) leave long equal parts, in
        // which the selection may end at once.
        const auto below = std::partition(first, last, [pivot](double v) { return v < pivot; });
        const auto equal = std::partition(below, last, [pivot](double v) { return !(pivot < v); });
        if (target < below)
            last = below;
        else if (target < equal)
            return;
        else
            first = equal;
    }
    stopIfCancelled();
    std::nth_element(first, target, last);
}

} // namespace analysis
