#include "analysis/CurveFit.h"

#include <algorithm>
#include <cmath>

namespace analysis {

double CurveFit::leverageAt(double x) const
{
    const std::array<double, 3> g{1, x, x * x};
    double sum = 0;
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = 0; j < 3; ++j)
            sum += g[i] * inverse[i * 3 + j] * g[j];
    return sum;
}

double CurveFit::slopeLeverageAt(double x) const
{
    const std::array<double, 3> g{0, 1, 2 * x};
    double sum = 0;
    for (std::size_t i = 1; i < 3; ++i)
        for (std::size_t j = 1; j < 3; ++j)
            sum += g[i] * inverse[i * 3 + j] * g[j];
    return sum;
}

std::optional<double> CurveFit::risingThrough(double level) const
{
    // a + b x + c x^2 = level where the slope b + 2 c x is positive: the
    // root 2 (level - a) / (b + sqrt(b^2 - 4 c (a - level))), which holds
    // for a line too and loses no digits when c is small.
    const double discriminant = b * b - 4 * c * (a - level);
    if (!(discriminant >= 0))
        return std::nullopt;
    const double denominator = b + std::sqrt(discriminant);
    if (!(denominator > 0))
        return std::nullopt;
    return 2 * (level - a) / denominator;
}

void CurveSums::add(double x, double y)
{
    double power = 1;
    for (std::size_t k = 0; k < 5; ++k) {
        x_[k] += power;
        if (k < 3)
            xy_[k] += power * y;
        power *= x;
    }
    yy_ += y * y;
}

CurveFit CurveSums::fit(int degree) const
{
    CurveFit f;
    const double n = x_[0];
    f.count = static_cast<std::size_t>(n);
    if (n < 1)
        return f;
    std::array<double, 3> beta{};
    if (degree >= 2 && n >= 3) {
        // The symmetric normal matrix [[s0 s1 s2] [s1 s2 s3] [s2 s3 s4]]
        // inverted by its cofactors.
        const double s0 = x_[0], s1 = x_[1], s2 = x_[2], s3 = x_[3], s4 = x_[4];
        const double c00 = s2 * s4 - s3 * s3;
        const double c01 = s2 * s3 - s1 * s4;
        const double c02 = s1 * s3 - s2 * s2;
        const double c11 = s0 * s4 - s2 * s2;
        const double c12 = s1 * s2 - s0 * s3;
        const double c22 = s0 * s2 - s1 * s1;
        const double det = s0 * c00 + s1 * c01 + s2 * c02;
        // Points on too few distinct x to hold a parabola.
        if (det > 1e-12 * s0 * s2 * s4) {
            f.inverse
                = {c00 / det, c01 / det, c02 / det, c01 / det, c11 / det, c12 / det, c02 / det, c12 / det, c22 / det};
            f.degree = 2;
        }
    }
    if (f.degree == 1) {
        const double det = x_[0] * x_[2] - x_[1] * x_[1];
        if (det > 1e-12 * x_[0] * x_[2]) {
            f.inverse = {x_[2] / det, -x_[1] / det, 0, -x_[1] / det, x_[0] / det, 0, 0, 0, 0};
        } else {
            f.degree = 0;
            f.inverse = {1 / n, 0, 0, 0, 0, 0, 0, 0, 0};
        }
    }
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = 0; j < 3; ++j)
            beta[i] += f.inverse[i * 3 + j] * xy_[j];
    f.a = beta[0];
    f.b = beta[1];
    f.c = beta[2];
    const double terms = static_cast<double>(f.degree + 1);
    if (n > terms) {
        // The squares left: sum y^2 - beta . X'y.
        const double left = yy_ - (beta[0] * xy_[0] + beta[1] * xy_[1] + beta[2] * xy_[2]);
        f.residualSd = std::sqrt(std::max(0.0, left) / (n - terms));
    }
    if (f.degree == 0)
        f.degree = 1;
    return f;
}

} // namespace analysis
