#pragma once
// Every command text the program sends to the board. A command is one or two
// printable ASCII characters with no terminator; its first character tells
// how long it is, which is how the board (and the simulator) splits the
// stream. Shared by the program and the board simulator.

#include <string_view>

namespace commands {

inline constexpr std::string_view Zero = "Z";
inline constexpr std::string_view FivePercentCal = "5";
inline constexpr std::string_view Flow60 = "F0";
inline constexpr std::string_view Flow100 = "F1";
inline constexpr std::string_view Flow150 = "F2";
inline constexpr std::string_view Rate50 = "S0";
inline constexpr std::string_view Rate25 = "S1";
// Sent once at start-up, lower case: a different text from the buttons' ones.
inline constexpr std::string_view StartRate50 = "s0";
inline constexpr std::string_view StartFlow100 = "f1";
inline constexpr std::string_view StartT7 = "t7";
inline constexpr char N2oPrefix = 'n';
inline constexpr char O2Prefix = 'o';

// Length of the command that starts with `first`, or 0 for a character that
// starts no command.
constexpr int commandLength(char first)
{
    switch (first) {
    case 'Z':
    case '5': return 1;
    case 'F':
    case 'S':
    case 's':
    case 'f':
    case 't':
    case 'n':
    case 'o': return 2;
    default: return 0;
    }
}

} // namespace commands
