#pragma once
// Accuracy on a reference gas: what the board reads on a gas of known
// concentration, against a tolerance of +-(A mmHg + B % of the reference).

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
    Moments stats;
    double difference = 0; // mean - reference
    bool pass = false; // false when there were no readings
};

struct AccuracyResult {
    bool valid = false; // false without a reference in mmHg (a % needs pressure readings)
    double referenceMmhg = 0;
    std::optional<double> pressureMmhg; // mean ambient pressure used for a % reference
    double limitMmhg = 0;
    ReadingAgreement etco2;
    ReadingAgreement waveform;
    // The board's verdict: on etCO2, or on the waveform where no etCO2 came.
    bool pass = false;
};

AccuracyResult measureAccuracy(const Series& etco2, const Series& waveform, const Series& pressure, TimeRange range,
                               GasReference reference, Tolerance tolerance = {});

} // namespace analysis
