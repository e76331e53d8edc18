#pragma once
// What became of a step: its state, the reason where it did not pass, and
// the figures it measured with their limits.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace procedure {

enum class StepState {
    Pending,
    Running,
    Done, // a step without a verdict (identity, instruction, command) is through
    Passed,
    Failed,
    NotMeasurable,
    Skipped,
};

// "passed", "failed", "could not be measured", …
std::string stateText(StepState state);
bool isFinal(StepState state);

struct Figure {
    std::string name; // "mean etCO2", "rise time", …
    double value = 0;
    std::string unit;
    std::optional<double> limit; // the allowed most of |value| (or of the difference it stands for)
    std::optional<bool> pass;
};

struct StepAttempt {
    StepState state = StepState::Running;
    std::string reason; // why it failed, could not be measured, was skipped or repeated
    std::vector<Figure> figures;
    std::int64_t startMs = 0;
    std::int64_t endMs = 0;
};

struct StepRecord {
    StepState state = StepState::Pending;
    // Every attempt, the repeated ones first; the last one is the step's result.
    std::vector<StepAttempt> attempts;
};

enum class Overall {
    Running,
    Passed, // every step with a verdict passed
    Failed, // a step failed
    Incomplete, // no step failed, but one could not be measured, was skipped, or the run stopped
};
std::string overallText(Overall overall);

} // namespace procedure
