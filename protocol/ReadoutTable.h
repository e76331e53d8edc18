#pragma once
// What each readout is, in one place: its name (the CSV's readout column,
// and what tools and people call it), its titles, the name of the window's
// label that shows it, its units, its scale (tenths or whole), its kind
// (number or text), the range it usually shows, where the trends draw it and
// in which colour, and whether the analysis of a run takes it. The channel
// table, the CSV, the window, the trends, the statistics and the analysis
// take it from here; the checks at the end make the build fail where they
// fall out of step. A new readout is a row here, a channel in
// ChannelTable.h and a row of the window's layout (ui/FormLayout.cpp).

#include "protocol/Readout.h"

#include <algorithm>
#include <array>
#include <cstdint>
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
    std::string_view shortTitle; // where room is short (the crosshair's line, a legend)
    std::string_view control; // the window's label that shows it
    std::string_view unit; // as the CSV's header has it, UTF-8; empty for texts
    std::string_view shownUnit; // in reports, plots and tables; empty where there is none
    ReadoutKind kind;
    ReadoutScale scale;
    // The range a view usually shows, in the unit (not in tenths); 0..0 for texts.
    int shownMin;
    int shownMax;
    // The Trends plot that draws it: readouts naming the same plot share
    // it. Empty for what the trends do not draw.
    std::string_view trendPlot;
    // Its place, from 1, in the trends top to bottom, the statistics and the
    // analysis' results; 0 where it is in none of them.
    int place;
    bool analysed; // the analysis of a run gives its statistics and drift
    std::uint32_t colour; // 0xRRGGBB on the trends and in the reports' plots
};

// In the order of the Readout enum. etCO2 and inCO2 are orange in the main
// window; on the shared CO2 plot inCO2 needs a colour of its own.
// clang-format off
inline constexpr std::array<ReadoutInfo, kReadoutCount> kReadoutTable = {{
    //                      name           title                short     control        unit       shown unit  kind                 scale                 shown      trend plot     place analysed colour
    {Readout::Etco2,       "etco2",       "etCO2",             "etCO2",  "etco2",       "mmHg",    "mmHg",     ReadoutKind::Number, ReadoutScale::Tenths, 0, 80,    "co2",         1, true,  0xFF8000},
    {Readout::Temperature, "temperature", "Bench temperature", "Temp.",  "Temperature", "\xC2\xB0" "C", "\xC2\xB0" "C", ReadoutKind::Number, ReadoutScale::Tenths, 0, 60, "temperature", 6, true, 0xC80000},
    {Readout::Pressure,    "pressure",    "Ambient pressure",  "Press.", "Pressure",    "mmHg",    "mmHg",     ReadoutKind::Number, ReadoutScale::Whole,  500, 800, "pressure",    7, true,  0x006464},
    {Readout::Status,      "status",      "Status",            "Status", "Status",      "",        "",         ReadoutKind::Text,   ReadoutScale::Whole,  0, 0,     "",            0, false, 0x3C3C3C},
    {Readout::Respiration, "respiration", "Respiration rate",  "RR",     "respiration", "bpm",     "bpm",      ReadoutKind::Number, ReadoutScale::Whole,  0, 60,    "respiration", 3, true,  0xC000C0},
    {Readout::Error,       "error",       "Error",             "Error",  "Error",       "",        "",         ReadoutKind::Text,   ReadoutScale::Whole,  0, 0,     "",            0, false, 0xC80000},
    {Readout::Flowrate,    "flow",        "Sample flow",       "Flow",   "Flowrate",    "",        "ml/min",   ReadoutKind::Number, ReadoutScale::Whole,  0, 200,   "flow",        5, true,  0x8C5A00},
    {Readout::Inco2,       "inco2",       "inCO2",             "inCO2",  "inco2",       "mmHg",    "mmHg",     ReadoutKind::Number, ReadoutScale::Tenths, 0, 80,    "co2",         2, true,  0x008C00},
    {Readout::Fio2,        "fio2",        "FiO2",              "FiO2",   "fio2",        "%",       "%",        ReadoutKind::Number, ReadoutScale::Tenths, 0, 100,   "fio2",        4, true,  0x000080},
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
    std::string_view trendPlot; // drawn beneath the readouts of this plot
    std::uint32_t colour;
};
inline constexpr WaveformInfo kWaveformInfo
    = {"waveform", "CO2 waveform", "chart", ReadoutScale::Tenths, 0, 100, "co2", 0x4A4A4A};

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
        return isCsvName(r.name) && !r.title.empty() && !r.shortTitle.empty() && !r.control.empty()
            && r.shownMin <= r.shownMax && r.colour <= 0xFFFFFF
            && (!text
                || (r.scale == ReadoutScale::Whole && r.unit.empty() && r.shownUnit.empty() && r.shownMax == 0
                    && r.trendPlot.empty() && r.place == 0 && !r.analysed));
    });
}

// Every number readout is drawn, listed and analysed, with a range to show;
// each place is taken once, 1 to the number of them.
constexpr bool numbersPlaced()
{
    int numbers = 0;
    for (const ReadoutInfo& r : kReadoutTable) {
        if (r.kind != ReadoutKind::Number)
            continue;
        ++numbers;
        if (r.trendPlot.empty() || !isCsvName(r.trendPlot) || r.place < 1 || r.shownMin >= r.shownMax)
            return false;
    }
    for (int place = 1; place <= numbers; ++place) {
        if (std::ranges::count_if(kReadoutTable, [&](const ReadoutInfo& r) { return r.place == place; }) != 1)
            return false;
    }
    return true;
}

// Readouts that share a plot share its unit, and stand next to each other.
constexpr bool sharedPlotsSound()
{
    for (const ReadoutInfo& a : kReadoutTable) {
        for (const ReadoutInfo& b : kReadoutTable) {
            if (a.trendPlot.empty() || a.trendPlot != b.trendPlot)
                continue;
            if (a.shownUnit != b.shownUnit || a.scale != b.scale)
                return false;
            const int lo = std::min(a.place, b.place);
            const int hi = std::max(a.place, b.place);
            for (const ReadoutInfo& c : kReadoutTable) {
                if (c.place > lo && c.place < hi && c.trendPlot != a.trendPlot)
                    return false;
            }
        }
    }
    return std::ranges::any_of(kReadoutTable,
                               [](const ReadoutInfo& r) { return r.trendPlot == kWaveformInfo.trendPlot; });
}

} // namespace readout_table_checks

static_assert(readout_table_checks::inEnumOrder(), "kReadoutTable must list the readouts in the order of Readout");
static_assert(readout_table_checks::namesUnique(), "readout names and controls must be unique");
static_assert(readout_table_checks::rowsSound(),
              "every readout needs a CSV name, a title and a control; texts have no unit");
static_assert(readout_table_checks::isCsvName(kWaveformInfo.name));
static_assert(readout_table_checks::numbersPlaced(),
              "every number readout needs a trend plot and a place of its own, 1 to the number of them");
static_assert(readout_table_checks::sharedPlotsSound(),
              "readouts on one plot share a unit and stand together; the waveform's plot must exist");
