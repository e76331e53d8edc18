#pragma once
// The sensor's own errors and the board's calibration of them. The raw
// reading is the gas level with a gain error, an offset and, while the
// sensor warms up, an extra error that dies away; the board shows the raw
// reading less its zero point, times its span factor. A zero calibration
// takes the raw reading of the moment as the zero point (right on zero gas);
// a 5 % calibration sets the span factor so the reading of the moment shows
// 5 % (right on 5 % gas, after a zero).

#include "board_sim/SimTime.h"

namespace boardsim {

struct SensorErrorSettings {
    double offsetMmhg = 0;
    double gainErrorPercent = 0;
    double warmUpSeconds = 0;
};

// The warm-up error at power-on; it falls off exponentially and is below
// 0.01 mmHg once the warm-up time has passed.
inline constexpr double kWarmUpStartMmhg = 10.0;

class SensorErrors {
public:
    explicit SensorErrors(const SensorErrorSettings& settings = {});

    // The uncalibrated reading at t of a gas at `trueMmhg`.
    double raw(double trueMmhg, SimTime t) const;
    // What the board shows for a raw reading.
    double shown(double rawMmhg) const;

    // The calibration commands, given the raw reading at the moment.
    void zero(double rawMmhg);
    // `expectedMmhg` is 5 % at the board's pressure. A reading at or below
    // the zero point cannot set a span: the factor stays as it was.
    void calibrateSpan(double rawMmhg, double expectedMmhg);

    double warmUpMmhg(SimTime t) const;

private:
    SensorErrorSettings settings_;
    double zeroPointMmhg_ = 0;
    double spanFactor_ = 1;
};

} // namespace boardsim
