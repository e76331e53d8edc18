#pragma once
// A qualification procedure as plain data: a name, a version and an ordered
// list of steps, each of one kind with its own fields in SI-like units
// (seconds, mmHg, breaths a minute). Read from a file by ProcedureFile.h;
// run by ProcedureRunner.h.

#include "procedure/BoardIdentity.h"

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace procedure {

// A CO2 level: in mmHg, or in % of the ambient pressure the board reports.
struct Co2Level {
    enum class Unit {
        Mmhg,
        Percent,
    };
    double value = 0;
    Unit unit = Unit::Mmhg;
    friend bool operator==(const Co2Level&, const Co2Level&) = default;
};

// +-(mmHg + percentOfReading % of the reading).
struct AccuracyTolerance {
    double mmhg = 0;
    double percentOfReading = 0;
    friend bool operator==(const AccuracyTolerance&, const AccuracyTolerance&) = default;
};

// The board's identity, asked for (or, unattended, taken as written here).
struct IdentityStep {
    BoardIdentity given;
};

// A text for the operator; goes on when the operator confirms, or after a time.
struct InstructStep {
    std::string text;
    std::optional<double> waitS; // empty: the operator confirms
};

struct CommandStep {
    enum class Kind {
        Zero,
        FivePercent,
        Flow, // amount: ml/min, 60, 100 or 150
        WaveformRate, // amount: samples a second, 25 or 50
        N2o, // amount: %, 0..80 in tens
        O2, // amount: %, 20..90 in tens
    };
    Kind kind = Kind::Zero;
    int amount = 0;
    std::string text; // the bytes that go to the board
};

// Waits until a readout holds within +-band for `hold`, up to `longest`.
struct SettleStep {
    std::string readout = "waveform"; // or a readout's CSV name, e.g. "etco2"
    double bandMmhg = 1;
    double holdS = 10;
    double longestS = 300;
};

// The mean level over `span` against the reference.
struct AccuracyStep {
    Co2Level reference;
    double spanS = 30;
    AccuracyTolerance tolerance;
};

// Gas switches, each marked: by the operator, or every `interval` (at the
// middle of each interval) when one is given.
struct ResponseStep {
    int switches = 2;
    std::optional<double> intervalS;
    std::optional<double> riseLimitS;
    std::optional<double> fallLimitS;
    std::optional<double> delayLimitS;
    std::optional<double> totalLimitS;
    double minStepMmhg = 5;
};

// With a breath simulator at `rateBpm`: the board's readout and the counted
// rate within +-tolerance; etCO2 against a reference when one is given.
struct RespirationStep {
    double rateBpm = 15;
    double toleranceBpm = 1;
    double spanS = 60;
    std::optional<Co2Level> etco2Reference;
    AccuracyTolerance etco2Tolerance;
};

// Holds for `span`; the slope of the readout against +-limit an hour.
struct DriftStep {
    std::string readout = "waveform";
    double spanS = 600;
    double limitPerHour = 1;
};

using StepDetail = std::variant<IdentityStep, InstructStep, CommandStep, SettleStep, AccuracyStep, ResponseStep,
                                RespirationStep, DriftStep>;

struct Step {
    std::string kind; // as written: "identity", "instruct", …
    std::string title; // the step's name, or a title made from its kind
    int line = 0; // where it starts in the file
    StepDetail detail;

    // Whether the step waits for the operator (an instruct to confirm, a
    // response without a timer, an identity asked for).
    bool needsOperator() const;
};

struct Procedure {
    std::string name;
    std::string version;
    std::string file;
    std::vector<Step> steps;
};

} // namespace procedure
