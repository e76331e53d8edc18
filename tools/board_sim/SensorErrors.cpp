#include "board_sim/SensorErrors.h"

#include <cmath>

namespace boardsim {

namespace {

// e^-7 of the starting error is left at the end of the warm-up: under 0.01 mmHg.
constexpr double kWarmUpTimeConstants = 7.0;
// Below this difference from the zero point a span factor would be noise.
constexpr double kSmallestSpanMmhg = 0.5;

} // namespace

SensorErrors::SensorErrors(const SensorErrorSettings& settings)
    : settings_(settings)
{
}

double SensorErrors::warmUpMmhg(SimTime t) const
{
    if (settings_.warmUpSeconds <= 0)
        return 0;
    const double seconds = static_cast<double>(t.count()) / 1e6;
    return kWarmUpStartMmhg * std::exp(-kWarmUpTimeConstants * seconds / settings_.warmUpSeconds);
}

double SensorErrors::raw(double trueMmhg, SimTime t) const
{
    return trueMmhg * (1.0 + settings_.gainErrorPercent / 100.0) + settings_.offsetMmhg + warmUpMmhg(t);
}

double SensorErrors::shown(double rawMmhg) const
{
    return (rawMmhg - zeroPointMmhg_) * spanFactor_;
}

void SensorErrors::zero(double rawMmhg)
{
    zeroPointMmhg_ = rawMmhg;
}

void SensorErrors::calibrateSpan(double rawMmhg, double expectedMmhg)
{
    const double span = rawMmhg - zeroPointMmhg_;
    if (span < kSmallestSpanMmhg)
        return;
    spanFactor_ = expectedMmhg / span;
}

} // namespace boardsim
