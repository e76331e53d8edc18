#include "analysis/Settling.h"

#include "analysis/SeriesMath.h"

#include <cmath>

namespace analysis {

SettlingResult measureSettling(const Series& series, double startS, const SettlingOptions& options)
{
    SettlingResult r;
    const IndexRange after = indexRange(series, {startS, TimeRange{}.to});
    if (after.empty())
        return r;
    r.valid = true;
    const double end = series.t[after.end - 1];
    const IndexRange last = indexRange(series, {std::max(startS, end - options.finalWindowS), end});
    r.finalLevel = momentsOf(valuesIn(series, last)).mean;

    std::size_t settled = after.begin;
    for (std::size_t i = after.end; i-- > after.begin;) {
        if (std::abs(series.v[i] - r.finalLevel) > options.toleranceMmhg) {
            settled = i + 1;
            break;
        }
    }
    if (settled >= after.end)
        return r;
    r.settledAtS = series.t[settled];
    r.settlingS = *r.settledAtS - startS;
    return r;
}

} // namespace analysis
