#pragma once
// Accuracy on a reference gas: what the board reads on a gas of known
// concentration, against a tolerance of +-(A mmHg + B % of the reference).
//
// A reading is judged only where it shows the gas steadily. etCO2 and a
// steady waveform are judged on their mean where they hold one level (see
// LevelHold.h); a breathing waveform (a breath simulator's square wave) on
// its expiratory plateaus, which carry the gas, never on its mean, which
// mixes the gas with the inspired air. A range that holds a gas step, or a
// breathing whose plateaus move, gets no verdict but the reason.

#include "analysis/NotMeasurable.h"
#include "analysis/Series.h"
#include "analysis/SeriesMath.h"

#include <optional>

namespace analysis {

struct GasReference {
    enum class Unit {
        Mmhg,
        Percent, // of the ambient pressure the board reports
    };
    double value = 0;
    Unit unit = Unit::Mmhg;
};

// The defaults are a starting point until the board's data sheet says otherwise.
struct Tolerance {
    double mmhg = 2.0; // A
    double percentOfReference = 5.0; // B

    // The allowed difference from a reference of `referenceMmhg`.
    double limitFor(double referenceMmhg) const;
    // Whether `difference` is allowed; a difference exactly at the limit is.
    bool allows(double difference, double referenceMmhg) const;
};

struct ReadingAgreement {
    enum class Basis {
        Mean, // of a range that holds one level
        ExpiratoryPlateaus, // the median of a breathing waveform's plateaus
    };
    Moments stats; // of every reading in the range
    Basis basis = Basis::Mean;
    std::optional<double> level; // what was judged; empty when nothing could be
    double difference = 0; // level - reference
    std::optional<bool> pass;
    std::optional<NotMeasurable> whyNot; // why nothing was judged
};

struct AccuracyResult {
    bool valid = false; // false without a reference in mmHg (a % needs pressure readings)
    std::optional<NotMeasurable> whyNot; // why not valid, or why there is no verdict
    double referenceMmhg = 0;
    std::optional<double> pressureMmhg; // mean ambient pressure used for a % reference
    double limitMmhg = 0;
    ReadingAgreement etco2;
    ReadingAgreement waveform;
    // The board's verdict: on etCO2, or on the waveform where etCO2 could
    // not be judged; none where neither could.
    std::optional<bool> pass;
};

AccuracyResult measureAccuracy(const Series& etco2, const Series& waveform, const Series& pressure, TimeRange range,
                               GasReference reference, Tolerance tolerance = {});

} // namespace analysis
