#pragma once
// The simulator's command line.

#include "board_sim/GasRun.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace boardsim {

enum class LineKind {
    Pty, // make a pseudo-terminal and link to it
    Device, // open an existing serial device
};

struct SimOptions {
    LineKind lineKind = LineKind::Pty;
    std::string path;
    int breathsPerMinute = 15;
    std::string errorText; // board character codes; empty for none
    bool fast = false;
    std::optional<double> seconds;
    std::optional<std::uint64_t> byteLimit;
    std::optional<std::uint32_t> seed;
    // Gas work instead of a patient's capnogram (--gas, --ie and the sensor options).
    std::optional<GasSettings> gas;
};

struct OptionsOutcome {
    enum class Kind {
        Run,
        Help,
        Version,
        Invalid
    };
    Kind kind = Kind::Invalid;
    SimOptions options;
    std::string error; // for Invalid: what is wrong, in one line
};

inline constexpr int kMinBreathsPerMinute = 4;
inline constexpr int kMaxBreathsPerMinute = 60;
// The breath simulator's expiration without a --gas schedule.
inline constexpr double kBreathSimulatorPercent = 5.0;
inline constexpr double kMaxRiseMs = 60000;
inline constexpr double kMaxNoiseMmhg = 20;
inline constexpr double kMaxDriftMmhgPerHour = 100;
inline constexpr double kMaxOffsetMmhg = 50;
inline constexpr double kMaxGainErrorPercent = 50;
inline constexpr double kMaxWarmUpSeconds = 3600;
inline constexpr double kMaxBreathingFromSeconds = 1e6;

// `args` leaves out the program name.
OptionsOutcome parseOptions(const std::vector<std::string>& args);

std::string helpText(const std::string& program);

} // namespace boardsim
