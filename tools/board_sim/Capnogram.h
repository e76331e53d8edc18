#pragma once
// A breathing patient's CO2 curve, breath after breath: baseline, a steep
// rising edge, the alveolar plateau with a slight upslope that ends at the
// end-tidal value, and a steep falling edge back to the baseline. Each breath
// gets its own end-tidal and inspired CO2 and a slightly varying length.

#include "board_sim/SimTime.h"

#include <random>

namespace boardsim {

struct BreathValues {
    double etco2Mmhg = 0;
    double inco2Mmhg = 0;
};

class Capnogram {
public:
    Capnogram(std::mt19937& random, int breathsPerMinute);

    void setBreathsPerMinute(int bpm) { breathsPerMinute_ = bpm; }
    int breathsPerMinute() const { return breathsPerMinute_; }

    // CO2 in mmHg at time t, with a little measurement noise. Times must not
    // go backwards from one call to the next.
    double co2At(SimTime t);

    // What a monitor shows at time t: the values of the last breath whose
    // plateau has ended (the first breath's until then).
    BreathValues shownValues(SimTime t);

private:
    struct Breath {
        SimTime start{0};
        SimTime length{0};
        BreathValues values;
        double plateauRiseMmhg = 0;

        SimTime plateauEnd() const;
    };

    Breath makeBreath(SimTime start);
    void advanceTo(SimTime t);
    static double noiselessCo2(const Breath& b, SimTime t);

    std::mt19937& random_;
    int breathsPerMinute_;
    Breath previous_;
    Breath current_;
    bool hasPrevious_ = false;
};

} // namespace boardsim
