/*
 * Implements the span forms of the shared statistics: moments, interpolated quantiles by partial
 * selection, least-squares lines over plain or computed times, and a difference-based noise
 * estimate.
 */
#include "analysis/SeriesMath.h"

#include "analysis/OrderStatistic.h"

#include <algorithm>
#include <cmath>

namespace analysis {

Moments momentsOf(std::span<const double> values)
{
    return momentsOf(values.size(), [values](std::size_t i) { return values[i]; });
}

double quantileOf(std::vector<double> values, double q)
{
    if (values.empty())
        return 0;
    q = std::clamp(q, 0.0, 1.0);
    // For 5 values and q 0.3, position is 1.2, so the result is 0.8 of the second smallest plus
    // 0.2 of the third.
    const double position = q * static_cast<double>(values.size() - 1);
    const auto lower = static_cast<std::size_t>(position);
    selectNth(values, lower);
    const double low = values[lower];
    if (lower + 1 >= values.size())
        return low;
    // The next order statistic is the smallest value after `lower`, found in one linear scan
    // rather than a second selection.
    const double high = *std::min_element(values.begin() + static_cast<std::ptrdiff_t>(lower) + 1, values.end());
    return low + (high - low) * (position - static_cast<double>(lower));
}

namespace {

template <typename X>
LineFit fitLineOf(const X& x, std::span<const double> y)
{
    LineFit fit;
    // Lengths that differ fit only the common prefix; below two points the fit stays invalid with
    // zeros.
    const std::size_t n = std::min(x.size(), y.size());
    fit.count = n;
    if (n < 2)
        return fit;
    double meanX = 0;
    double meanY = 0;
    for (std::size_t i = 0; i < n; ++i) {
        meanX += x[i];
        meanY += y[i];
    }
    meanX /= static_cast<double>(n);
    meanY /= static_cast<double>(n);
    double sxx = 0;
    double sxy = 0;
    double syy = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double dx = x[i] - meanX;
        const double dy = y[i] - meanY;
        sxx += dx * dx;
        sxy += dx * dy;
        syy += dy * dy;
    }
    // All x equal give no slope, so the fit is returned invalid.
    if (sxx <= 0)
        return fit;
    fit.valid = true;
    fit.slope = sxy / sxx;
    fit.intercept = meanY - fit.slope * meanX;
    // r2 is the squared correlation, 0 when y is constant.
    fit.r2 = syy > 0 ? (sxy * sxy) / (sxx * syy) : 0;
    return fit;
}

} // namespace

LineFit fitLine(std::span<const double> x, std::span<const double> y)
{
    return fitLineOf(x, y);
}

LineFit fitLine(const TimesSpan& x, std::span<const double> y)
{
    return fitLineOf(x, y);
}

double noiseOf(std::span<const double> values)
{
    if (values.size() < 3)
        return 0;
    std::vector<double> differences;
    differences.reserve(values.size() - 1);
    for (std::size_t i = 1; i < values.size(); ++i)
        differences.push_back(std::abs(values[i] - values[i - 1]));
    // 0.6745 relates the median absolute value to the standard deviation for normal noise, and a
    // difference of two independent samples has √2 times their spread: differences 1, 1, 1 give
    // about 1.05.
    return medianOf(std::move(differences)) / (0.6745 * std::sqrt(2.0));
}

} // namespace analysis
