/*
 * Bisects a series' non-decreasing times for the indices of a closed time range.
 */
#include "analysis/Series.h"

#include <algorithm>

namespace analysis {

IndexRange indexRange(const Series& series, TimeRange range)
{
    const auto first = std::lower_bound(series.t.begin(), series.t.end(), range.from);
    // Upper bound keeps samples exactly at `to`; searching from `first` keeps end at or after
    // begin.
    const auto last = std::upper_bound(first, series.t.end(), range.to);
    return {static_cast<std::size_t>(first - series.t.begin()), static_cast<std::size_t>(last - series.t.begin())};
}

} // namespace analysis
