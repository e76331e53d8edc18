/*
 * Builds the CO2 curve one breath at a time. makeBreath draws each breath's values from the shared
 * generator. advanceTo moves current_ into previous_ for as long as t lies past the current
 * breath's end. noiselessCo2 maps the fraction of the breath that has passed onto the phase
 * boundaries. co2At and shownValues both advance before they read, so times must not go backwards
 * from one call to the next.
 */
#include "board_sim/Capnogram.h"

#include <algorithm>

namespace boardsim {

namespace {

// Where each phase ends, as a fraction of the breath, counted from the start
// of expiration. Inspiration takes the last third, as in a calm patient.
constexpr double kDeadSpaceEnd = 0.04;
constexpr double kRiseEnd = 0.11;
constexpr double kPlateauEnd = 0.62;
constexpr double kFallEnd = 0.67;

constexpr double kNoiseMmhg = 0.12;

// Smooth S-shaped step from 0 to 1 as x goes from 0 to 1.
double smoothStep(double x)
{
    x = std::clamp(x, 0.0, 1.0);
    return x * x * (3 - 2 * x);
}

double lerp(double from, double to, double x)
{
    return from + (to - from) * x;
}

} // namespace

SimTime Capnogram::Breath::plateauEnd() const
{
    // With a 4 s breath starting at 0, the plateau ends 2.48 s in. SimTime counts microseconds
    // here, matching the 1e6 factor in makeBreath.
    return start + SimTime(static_cast<SimTime::rep>(length.count() * kPlateauEnd));
}

Capnogram::Capnogram(std::mt19937& random, int breathsPerMinute)
    : random_(random)
    , breathsPerMinute_(breathsPerMinute)
{
    current_ = makeBreath(SimTime{0});
}

Capnogram::Breath Capnogram::makeBreath(SimTime start)
{
    std::normal_distribution<double> etco2(38.0, 0.8);
    std::uniform_real_distribution<double> inco2(0.0, 1.8);
    std::uniform_real_distribution<double> upslope(1.5, 3.5);
    std::uniform_real_distribution<double> lengthJitter(0.97, 1.03);

    Breath b;
    b.start = start;
    // At 15 breaths a minute the nominal 4 s breath becomes 3.88 to 4.12 s.
    const double seconds = 60.0 / breathsPerMinute_ * lengthJitter(random_);
    b.length = SimTime(static_cast<SimTime::rep>(seconds * 1e6));
    // The clamp keeps the tails of the normal distribution inside 35 to 41 mmHg.
    b.values.etco2Mmhg = std::clamp(etco2(random_), 35.0, 41.0);
    b.values.inco2Mmhg = inco2(random_);
    b.plateauRiseMmhg = upslope(random_);
    return b;
}

void Capnogram::advanceTo(SimTime t)
{
    // A jump over several breaths creates each one in turn, so breath starts stay contiguous and
    // previous_ is the breath just before current_.
    while (t >= current_.start + current_.length) {
        previous_ = current_;
        hasPrevious_ = true;
        current_ = makeBreath(current_.start + current_.length);
    }
}

double Capnogram::noiselessCo2(const Breath& b, SimTime t)
{
    // x runs from 0 at the start of the breath towards 1 at its end.
    const double x = static_cast<double>((t - b.start).count()) / static_cast<double>(b.length.count());
    const double base = b.values.inco2Mmhg;
    const double peak = b.values.etco2Mmhg;
    const double plateauStart = peak - b.plateauRiseMmhg;

    if (x < kDeadSpaceEnd)
        return base;
    if (x < kRiseEnd)
        return lerp(base, plateauStart, smoothStep((x - kDeadSpaceEnd) / (kRiseEnd - kDeadSpaceEnd)));
    if (x < kPlateauEnd) {
        // Steeper at first, flattening towards the end of expiration.
        const double p = (x - kRiseEnd) / (kPlateauEnd - kRiseEnd);
        // An ease-out curve: halfway through the plateau (p = 0.5) the level has covered 0.75 of
        // its rise.
        return lerp(plateauStart, peak, 1 - (1 - p) * (1 - p));
    }
    if (x < kFallEnd)
        return lerp(peak, base, smoothStep((x - kPlateauEnd) / (kFallEnd - kPlateauEnd)));
    return base;
}

double Capnogram::co2At(SimTime t)
{
    advanceTo(t);
    std::normal_distribution<double> noise(0.0, kNoiseMmhg);
    // The noise can push a baseline of 0 below zero, and the max keeps it at 0.
    return std::max(0.0, noiselessCo2(current_, t) + noise(random_));
}

BreathValues Capnogram::shownValues(SimTime t)
{
    advanceTo(t);
    // Until the first breath's plateau has ended there is no previous breath, so the current
    // breath's values are shown.
    if (t >= current_.plateauEnd() || !hasPrevious_)
        return current_.values;
    return previous_.values;
}

} // namespace boardsim
