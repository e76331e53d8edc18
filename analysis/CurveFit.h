#pragma once
// A least-squares line or parabola through points (x, y), with how well it
// knows its value anywhere: what a crossing of a level is read from where
// the signal around it is straight (a line) or bends (a parabola, which
// leaves no bias from the bend: a line fitted across a bend lies inside it
// and meets a level late or early).

#include <array>
#include <cstddef>
#include <optional>

namespace analysis {

struct CurveFit {
    int degree = 1; // 1: a line, 2: a parabola
    // y = a + b x + c x^2 (c is 0 for a line)
    double a = 0;
    double b = 0;
    double c = 0;
    std::size_t count = 0;
    // The points' scatter about the curve (0 for as few points as the
    // curve has terms).
    double residualSd = 0;
    // The inverse of the normal matrix: the variance of the value at x is
    // the points' variance times leverageAt(x).
    std::array<double, 9> inverse{};

    double valueAt(double x) const { return a + (b + c * x) * x; }
    double slopeAt(double x) const { return b + 2 * c * x; }
    double leverageAt(double x) const;
    // The same for the slope at x.
    double slopeLeverageAt(double x) const;
    // Where the curve rises through `level`: for a parabola the crossing on
    // its rising side; none where it never reaches the level rising.
    std::optional<double> risingThrough(double level) const;
};

// The sums a fit is made of, point by point.
class CurveSums {
public:
    void add(double x, double y);
    // The fit of `degree` (1 or 2); a line where the points cannot hold a
    // parabola, and a flat line at their mean where they cannot hold a line.
    CurveFit fit(int degree) const;

private:
    std::array<double, 5> x_{}; // sums of x^0 .. x^4
    std::array<double, 3> xy_{}; // sums of x^0 y .. x^2 y
    double yy_ = 0;
};

} // namespace analysis
