#pragma once
// Splits the byte stream the program sends into commands. Commands have no
// terminator: the first character tells how long a command is, so a command
// may arrive split across reads and the parser keeps the unfinished part.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace boardsim {

enum class CommandAction {
    ZeroCalibration,
    FivePercentCalibration,
    SetFlow, // amount: ml/min
    SetWaveformRate, // amount: samples a second
    StartupT7, // sent at start-up; changes nothing that can be seen
    N2oCompensation, // amount: percent
    O2Compensation, // amount: percent
    Unrecognised, // a known first character with a second one that makes no command
};

struct Command {
    std::string text; // exactly the bytes received
    CommandAction action = CommandAction::Unrecognised;
    int amount = 0;
    bool startup = false; // the lower-case form sent once when the program starts

    friend bool operator==(const Command&, const Command&) = default;
};

// A byte that starts no command.
struct UnknownByte {
    std::uint8_t byte = 0;
    friend bool operator==(const UnknownByte&, const UnknownByte&) = default;
};

using ParsedItem = std::variant<Command, UnknownByte>;

// What a complete command text means. `text` must have the length that
// commands::commandLength() gives for its first character.
Command interpretCommand(std::string_view text);

class CommandParser {
public:
    // Parses newly received bytes; returns the commands and unknown bytes
    // they complete, in order.
    std::vector<ParsedItem> feed(std::string_view bytes);

    // Bytes of a command still waiting for the rest of it.
    const std::string& pending() const { return pending_; }

private:
    std::string pending_;
};

// One line for the simulator's standard output, without the newline, e.g.
// "command: F2 (flow 150 ml/min)" or "unknown byte 0x41 'A'".
std::string describe(const ParsedItem& item);

} // namespace boardsim
