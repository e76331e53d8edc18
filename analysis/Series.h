#pragma once
// A series of timed values, the input of every measurement: times in seconds
// on one clock, values in the readout's unit (mmHg for CO2). Times must not
// go backwards. The values are a plain array so a day of waveform samples
// scans quickly; the times are kept one by one or, for the waveform,
// computed from the board's sample clock (SeriesTimes).

#include "analysis/SeriesTimes.h"

#include <cstddef>
#include <limits>
#include <span>
#include <vector>

namespace analysis {

struct Series {
    SeriesTimes t;
    std::vector<double> v;

    std::size_t size() const { return t.size(); }
    bool empty() const { return t.empty(); }
    void append(double time, double value)
    {
        t.push_back(time);
        v.push_back(value);
    }
    void reserve(std::size_t n)
    {
        t.reserve(n);
        v.reserve(n);
    }
};

// From `from` up to and including `to`; the default is the whole run.
struct TimeRange {
    double from = -std::numeric_limits<double>::infinity();
    double to = std::numeric_limits<double>::infinity();

    bool contains(double time) const { return time >= from && time <= to; }
};

// Sample indices [begin, end).
struct IndexRange {
    std::size_t begin = 0;
    std::size_t end = 0;

    std::size_t size() const { return end > begin ? end - begin : 0; }
    bool empty() const { return end <= begin; }
};

// The samples of `series` whose times lie in `range`.
IndexRange indexRange(const Series& series, TimeRange range);

// The values of `series` in `indices`.
inline std::span<const double> valuesIn(const Series& series, IndexRange indices)
{
    return std::span<const double>(series.v).subspan(indices.begin, indices.size());
}
inline TimesSpan timesIn(const Series& series, IndexRange indices)
{
    return TimesSpan(series.t, indices.begin, indices.size());
}

} // namespace analysis
