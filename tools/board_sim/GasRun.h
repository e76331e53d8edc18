#pragma once
// Gas work on the bench: the board breathes no patient but samples a gas of
// known CO2 concentration, so every measurement can be checked against the
// truth. A schedule sets the concentration over time (percent at seconds);
// a breath simulator can chop it into a square wave (inspiration at 0 %,
// expiration at the scheduled level); the sensor follows the gas with a
// first-order lag, adds measurement noise and drifts slowly.

#include "board_sim/SensorErrors.h"
#include "board_sim/SimTime.h"

#include <optional>
#include <string>
#include <vector>

namespace boardsim {

struct GasChange {
    double atSeconds = 0;
    double percent = 0;
    friend bool operator==(const GasChange&, const GasChange&) = default;
};

// Inspiration to expiration, e.g. 1:2.
struct BreathRatio {
    double inspiration = 1;
    double expiration = 2;
    friend bool operator==(const BreathRatio&, const BreathRatio&) = default;
};

struct GasSettings {
    std::vector<GasChange> schedule; // sorted by time, at least one
    double riseMs = 100; // the sensor's 10-90 % rise time; 0 follows the gas at once
    double noiseMmhg = 0; // standard deviation on every waveform sample
    double driftMmhgPerHour = 0;
    std::optional<BreathRatio> breathing; // the breath simulator, at the board's respiration rate
    double breathingFromSeconds = 0; // the breath simulator starts then; steady gas before
    SensorErrorSettings errors; // offset, gain error and warm-up, which calibration corrects
};

// "0@0,5@20,0@40": percent at seconds, times rising; a lone "5" is 5 % from
// the start. Percentages 0..100. Returns nothing and says why otherwise.
std::optional<std::vector<GasChange>> parseGasSchedule(const std::string& text, std::string& error);
// "1:2", with positive parts.
std::optional<BreathRatio> parseBreathRatio(const std::string& text);

// The gas at the sensor and the sensor's response to it. Times must not go
// backwards from one call of `sensedPercent` to the next.
class GasSensor {
public:
    GasSensor(const GasSettings& settings, int breathsPerMinute);

    // The gas reaching the sensor at t, percent.
    double gasPercent(SimTime t) const;
    // What the sensor reads at t without noise or drift, percent: the exact
    // first-order response to the gas so far.
    double sensedPercent(SimTime t);
    // Whole breaths started up to t with the breath simulator on (0 without).
    long long breathIndex(SimTime t) const;
    // Whether the breath simulator is on at t.
    bool breathing(SimTime t) const;
    double driftMmhg(SimTime t) const;

private:
    // The first time after t at which the gas changes.
    SimTime nextChangeAfter(SimTime t) const;
    double breathPeriodUs() const;

    GasSettings settings_;
    int breathsPerMinute_;
    double tauUs_;
    double sensed_;
    SimTime sensedAt_{0};
};

} // namespace boardsim
