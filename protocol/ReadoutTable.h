#pragma once
// What each readout is, in one place: its name (the CSV's readout column,
// and what tools and people call it), the name of the window's label that
// shows it, its unit, its scale (tenths or whole), its kind (number or text)
// and the range it usually shows. The channel table, the CSV, the window and
// the trends take it from here; the checks at the end make the build fail
// where they fall out of step. A new readout is a row here, a channel in
// ChannelTable.h and a row of the window's layout (ui/FormLayout.cpp).

#include "protocol/Readout.h"

#include <algorithm>
#include <array>
#include <string_view>

enum class ReadoutKind {
    Number,
    Text, // built character by character, ended by the next header
};

enum class ReadoutScale {
    Whole, // the value as sent
    Tenths, // the value as sent is ten times the number shown (385 is 38.5)
};

struct ReadoutInfo {
    Readout readout;
    std::string_view name; // lower case, no commas or spaces: the CSV's readout column
    std::string_view title; // for people
    std::string_view control; // the window's label that shows it
    std::string_view unit; // UTF-8; empty for texts and counts without a unit
    ReadoutKind kind;
    ReadoutScale scale;
    // The range a view usually shows, in the unit (not in tenths); 0..0 for texts.
    int shownMin;
    int shownMax;
};

// In the order of the Readout enum.
// clang-format off
inline constexpr std::array<ReadoutInfo, kReadoutCount> kReadoutTable = {{
    {Readout::Etco2,       "etco2",       "etCO2",                 "etco2",       "mmHg",     ReadoutKind::Number, ReadoutScale::Tenths, 0, 80},
    {Readout::Temperature, "temperature", "Bench temperature",     "Temperature", "\xC2\xB0" "C", ReadoutKind::Number, ReadoutScale::Tenths, 0, 60},
    {Readout::Pressure,    "pressure",    "Ambient pressure",      "Pressure",    "mmHg",     ReadoutKind::Number, ReadoutScale::Whole,  500, 800},
    {Readout::Status,      "status",      "Status",                "Status",      "",         ReadoutKind::Text,   ReadoutScale::Whole,  0, 0},
    {Readout::Respiration, "respiration", "Respiration rate",      "respiration", "bpm",      ReadoutKind::Number, ReadoutScale::Whole,  0, 60},
    {Readout::Error,       "error",       "Error",                 "Error",       "",         ReadoutKind::Text,   ReadoutScale::Whole,  0, 0},
    {Readout::Flowrate,    "flow",        "Sample flow",           "Flowrate",    "",         ReadoutKind::Number, ReadoutScale::Whole,  0, 200},
    {Readout::Inco2,       "inco2",       "inCO2",                 "inco2",       "mmHg",     ReadoutKind::Number, ReadoutScale::Tenths, 0, 80},
    {Readout::Fio2,        "fio2",        "FiO2",                  "fio2",        "%",        ReadoutKind::Number, ReadoutScale::Tenths, 0, 100},
}};
// clang-format on

// The waveform is no readout of its own (no label, no Readout value) but is
// named like one: its samples are in tenths of the chart's unit, 0..102.4.
struct WaveformInfo {
    std::string_view name;
    std::string_view title;
    std::string_view unit;
    ReadoutScale scale;
    int shownMin;
    int shownMax;
};
inline constexpr WaveformInfo kWaveformInfo = {"waveform", "CO2 waveform", "chart", ReadoutScale::Tenths, 0, 100};

constexpr const ReadoutInfo& readoutInfo(Readout r)
{
    return kReadoutTable[readoutIndex(r)];
}

namespace readout_table_checks {

constexpr bool inEnumOrder()
{
    for (std::size_t i = 0; i < kReadoutTable.size(); ++i) {
        if (readoutIndex(kReadoutTable[i].readout) != i)
            return false;
    }
    return true;
}

constexpr bool isCsvName(std::string_view name)
{
    return !name.empty()
        && std::ranges::all_of(name, [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); });
}

constexpr bool namesUnique()
{
    for (std::size_t i = 0; i < kReadoutTable.size(); ++i) {
        if (kReadoutTable[i].name == kWaveformInfo.name)
            return false;
        for (std::size_t j = i + 1; j < kReadoutTable.size(); ++j) {
            if (kReadoutTable[i].name == kReadoutTable[j].name || kReadoutTable[i].control == kReadoutTable[j].control)
                return false;
        }
    }
    return true;
}

constexpr bool rowsSound()
{
    return std::ranges::all_of(kReadoutTable, [](const ReadoutInfo& r) {
        const bool text = r.kind == ReadoutKind::Text;
        return isCsvName(r.name) && !r.title.empty() && !r.control.empty() && r.shownMin <= r.shownMax
            && (!text || (r.scale == ReadoutScale::Whole && r.unit.empty() && r.shownMax == 0));
    });
}

} // namespace readout_table_checks

static_assert(readout_table_checks::inEnumOrder(), "kReadoutTable must list the readouts in the order of Readout");
static_assert(readout_table_checks::namesUnique(), "readout names and controls must be unique");
static_assert(readout_table_checks::rowsSound(),
              "every readout needs a CSV name, a title and a control; texts have no unit");
static_assert(readout_table_checks::isCsvName(kWaveformInfo.name));
