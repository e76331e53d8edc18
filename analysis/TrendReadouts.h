#pragma once
// The number readouts the trends keep and show, with their names, units and
// scales. The names and units are the main window's captions; the scale
// (tenths or whole) comes from the channel table, so a value kept as the
// board sent it (385) is shown as the readout shows it (38.5).

#include "protocol/ChannelTable.h"
#include "protocol/Readout.h"

#include <array>
#include <string_view>

struct TrendReadout {
    Readout readout;
    std::string_view key; // a stable name for settings and files
    std::string_view title; // as the tables name it
    std::string_view shortTitle; // where room is short
    std::string_view unit; // empty where the window shows none
};

inline constexpr std::array<TrendReadout, 7> kTrendReadouts = {{
    {Readout::Etco2, "etco2", "etCO2", "etCO2", "mmHg"},
    {Readout::Inco2, "inco2", "inCO2", "inCO2", "mmHg"},
    {Readout::Respiration, "respiration", "Respiration rate", "RR", "bpm"},
    {Readout::Fio2, "fio2", "FiO2", "FiO2", "%"},
    {Readout::Flowrate, "flow", "Flow", "Flow", ""},
    {Readout::Temperature, "temperature", "Bench temperature", "Temp.", "\u00B0C"},
    {Readout::Pressure, "pressure", "Ambient pressure", "Press.", "mmHg"},
}};

// Whether the board sends this readout in tenths.
constexpr bool readoutInTenths(Readout r)
{
    for (const ChannelRoute& route : kChannelTable) {
        if (route.kind == ChannelKind::Tenths && route.readout == r)
            return true;
    }
    return false;
}

// The value as the readout shows it.
constexpr double readoutScaled(Readout r, double raw)
{
    return readoutInTenths(r) ? raw / 10.0 : raw;
}

constexpr const TrendReadout* trendReadout(Readout r)
{
    for (const TrendReadout& t : kTrendReadouts) {
        if (t.readout == r)
            return &t;
    }
    return nullptr;
}
