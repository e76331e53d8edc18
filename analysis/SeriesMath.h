#pragma once
// The small statistics every measurement is built from.

#include "analysis/SeriesTimes.h"

#include <cstddef>
#include <span>
#include <utility>
#include <vector>

namespace analysis {

struct Moments {
    std::size_t count = 0;
    double mean = 0;
    double sd = 0; // sample standard deviation (n - 1); 0 below two values
    double min = 0;
    double max = 0;
};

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
