#pragma once
// The small statistics every measurement is built from.

#include "analysis/SeriesTimes.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <span>
#include <utility>
#include <vector>

namespace analysis {

// The count, mean, sample standard deviation (n − 1), minimum and maximum
// of a stretch of values, the one rule for every such figure the program
// gives: a figure that does not exist is missing (NaN), not 0. With no
// value every figure but the count is missing; with one, the standard
// deviation is.
struct Moments {
    std::size_t count = 0;
    double mean = std::numeric_limits<double>::quiet_NaN();
    double sd = std::numeric_limits<double>::quiet_NaN();
    double min = std::numeric_limits<double>::quiet_NaN();
    double max = std::numeric_limits<double>::quiet_NaN();
};

// The moments of `count` values, the i-th of them `valueAt(i)`, wherever
// they are held. Two passes: the mean (summed about the first value), then
// the squares about it, which keep the spread of large values that vary
// little.
template <typename ValueAt>
Moments momentsOf(std::size_t count, ValueAt valueAt)
{
    Moments m;
    m.count = count;
    if (count == 0)
        return m;
    const double shift = static_cast<double>(valueAt(std::size_t{0}));
    double sum = 0;
    double low = shift;
    double high = shift;
    for (std::size_t i = 0; i < count; ++i) {
        const double v = static_cast<double>(valueAt(i));
        sum += v - shift;
        low = std::min(low, v);
        high = std::max(high, v);
    }
    const double n = static_cast<double>(count);
    m.mean = shift + sum / n;
    m.min = low;
    m.max = high;
    if (count > 1) {
        double squares = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const double d = static_cast<double>(valueAt(i)) - m.mean;
            squares += d * d;
        }
        m.sd = std::sqrt(squares / (n - 1));
    }
    return m;
}

Moments momentsOf(std::span<const double> values);

// The q-quantile (0..1) with linear interpolation between order statistics;
// 0 for no values. Takes a copy because it reorders.
double quantileOf(std::vector<double> values, double q);
inline double medianOf(std::vector<double> values)
{
    return quantileOf(std::move(values), 0.5);
}

struct LineFit {
    std::size_t count = 0;
    double slope = 0;
    double intercept = 0; // value at x = 0
    double r2 = 0; // 0 when y does not vary
    bool valid = false; // at least two distinct x
};

// Least squares y = intercept + slope * x.
LineFit fitLine(std::span<const double> x, std::span<const double> y);
LineFit fitLine(const TimesSpan& x, std::span<const double> y);

// White measurement noise (standard deviation) estimated from the differences
// of neighbouring values, insensitive to a level that drifts or steps:
// median |difference| / (0.6745 * sqrt 2).
double noiseOf(std::span<const double> values);

} // namespace analysis
