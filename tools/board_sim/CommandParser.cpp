/*
 * Turns received bytes into commands. feed() collects bytes in pending_ until there are as many as
 * commands::commandLength gives for the first byte. interpretCommand then matches the complete
 * text against the fixed texts and the two-character compensation forms. describe() formats each
 * result as one output line through the quoted() and meaning() helpers. A byte that starts no
 * command is reported on its own, but only when no command is pending.
 */
#include "board_sim/CommandParser.h"

#include "protocol/CommandTexts.h"

#include <cstdio>

namespace boardsim {

namespace {

Command make(std::string_view text, CommandAction action, int amount = 0, bool startup = false)
{
    return Command{std::string(text), action, amount, startup};
}

// n<digit> and o<digit> carry a percentage in tens.
Command interpretCompensation(std::string_view text, CommandAction action, int lowest, int highest)
{
    // Callers pass only two-character texts, so the index is in range.
    const char digit = text[1];
    if (digit < '0' || digit > '9')
        return make(text, CommandAction::Unrecognised);
    // "n5" gives 50 %. For O2 the range is 20..90, so "o1" (10 %) comes back as Unrecognised, with
    // its text kept.
    const int percent = (digit - '0') * 10;
    if (percent < lowest || percent > highest)
        return make(text, CommandAction::Unrecognised);
    return make(text, action, percent);
}

bool isPrintable(std::uint8_t b)
{
    return b >= 0x20 && b < 0x7f;
}

std::string quoted(std::string_view text)
{
    std::string out = "\"";
    for (const char c : text) {
        const auto b = static_cast<std::uint8_t>(c);
        // Quotes and backslashes are escaped as well, so the quoted text cannot be misread. A byte
        // 0x07, for example, prints as \x07.
        if (isPrintable(b) && c != '"' && c != '\\') {
            out += c;
        } else {
            // Eight bytes hold "\xNN" and its terminator.
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", b);
            out += escaped;
        }
    }
    return out + "\"";
}

std::string meaning(const Command& c)
{
    // Only the flow and waveform lines use the start-up prefix.
    const std::string prefix = c.startup ? "start-up " : "";
    switch (c.action) {
    case CommandAction::ZeroCalibration: return "zero calibration";
    case CommandAction::FivePercentCalibration: return "5 % calibration";
    case CommandAction::SetFlow: return prefix + "flow " + std::to_string(c.amount) + " ml/min";
    case CommandAction::SetWaveformRate: return prefix + "waveform " + std::to_string(c.amount) + " Hz";
    case CommandAction::StartupT7: return "start-up t7, no visible effect";
    case CommandAction::N2oCompensation: return "N2O compensation " + std::to_string(c.amount) + " %";
    case CommandAction::O2Compensation: return "O2 compensation " + std::to_string(c.amount) + " %";
    case CommandAction::Unrecognised: break;
    }
    // An Unrecognised command has no meaning text; describe() formats it without calling
    // meaning().
    return {};
}

} // namespace

Command interpretCommand(std::string_view text)
{
    using namespace commands;
    // The exact texts are tried first; the two-character prefix forms are tried after them.
    if (text == Zero)
        return make(text, CommandAction::ZeroCalibration);
    if (text == FivePercentCal)
        return make(text, CommandAction::FivePercentCalibration);
    if (text == Flow60)
        return make(text, CommandAction::SetFlow, 60);
    if (text == Flow100)
        return make(text, CommandAction::SetFlow, 100);
    if (text == Flow150)
        return make(text, CommandAction::SetFlow, 150);
    if (text == Rate50)
        return make(text, CommandAction::SetWaveformRate, 50);
    if (text == Rate25)
        return make(text, CommandAction::SetWaveformRate, 25);
    if (text == StartRate50)
        return make(text, CommandAction::SetWaveformRate, 50, true);
    if (text == StartFlow100)
        return make(text, CommandAction::SetFlow, 100, true);
    if (text == StartT7)
        return make(text, CommandAction::StartupT7, 0, true);
    if (text.size() == 2 && text[0] == N2oPrefix)
        return interpretCompensation(text, CommandAction::N2oCompensation, 0, 80);
    if (text.size() == 2 && text[0] == O2Prefix)
        return interpretCompensation(text, CommandAction::O2Compensation, 20, 90);
    return make(text, CommandAction::Unrecognised);
}

std::vector<ParsedItem> CommandParser::feed(std::string_view bytes)
{
    std::vector<ParsedItem> items;
    for (const char c : bytes) {
        // A byte is checked as a possible command start only while nothing is pending. Once a
        // command has begun, any byte, even one that starts no command, is taken as part of it.
        if (pending_.empty() && commands::commandLength(c) == 0) {
            items.emplace_back(UnknownByte{static_cast<std::uint8_t>(c)});
            continue;
        }
        pending_ += c;
        // The length comes from the first pending byte, which was nonzero when that byte arrived,
        // so the command completes when the size reaches it. Bytes of a command split across calls
        // wait in pending_.
        if (static_cast<int>(pending_.size()) == commands::commandLength(pending_[0])) {
            items.emplace_back(interpretCommand(pending_));
            pending_.clear();
        }
    }
    return items;
}

std::string describe(const ParsedItem& item)
{
    if (const auto* unknown = std::get_if<UnknownByte>(&item)) {
        // Forty bytes fit the longer of the two formats.
        char line[40];
        if (isPrintable(unknown->byte))
            std::snprintf(line, sizeof line, "unknown byte 0x%02x '%c'", unknown->byte, unknown->byte);
        else
            std::snprintf(line, sizeof line, "unknown byte 0x%02x", unknown->byte);
        // The char array is converted to the returned std::string.
        return line;
    }
    // Anything that is not an UnknownByte is a Command, so std::get cannot fail here.
    const auto& command = std::get<Command>(item);
    if (command.action == CommandAction::Unrecognised)
        return "unknown command " + quoted(command.text);
    return "command: " + command.text + " (" + meaning(command) + ")";
}

} // namespace boardsim
