#pragma once
// The number readouts the trends keep and show, top to bottom. What each one
// is (its name, title, unit and scale) comes from the readout table; the
// trends add only a short title for where room is short. A value kept as
// the board sent it (385) is shown as the readout shows it (38.5).

#include "protocol/ReadoutTable.h"

#include <array>
#include <string_view>

struct TrendReadout {
    Readout readout;
    std::string_view key; // the readout's name: stable, for settings and files
    std::string_view title; // as the tables name it
    std::string_view shortTitle; // where room is short
    std::string_view unit; // empty where the readout has none
};

constexpr TrendReadout trendReadoutRow(Readout r, std::string_view shortTitle)
{
    const ReadoutInfo& info = readoutInfo(r);
    return {r, info.name, info.title, shortTitle, info.unit};
}

inline constexpr std::array<TrendReadout, 7> kTrendReadouts = {{
    trendReadoutRow(Readout::Etco2, "etCO2"),
    trendReadoutRow(Readout::Inco2, "inCO2"),
    trendReadoutRow(Readout::Respiration, "RR"),
    trendReadoutRow(Readout::Fio2, "FiO2"),
    trendReadoutRow(Readout::Flowrate, "Flow"),
    trendReadoutRow(Readout::Temperature, "Temp."),
    trendReadoutRow(Readout::Pressure, "Press."),
}};

// Whether the board sends this readout in tenths.
constexpr bool readoutInTenths(Readout r)
{
    return readoutInfo(r).scale == ReadoutScale::Tenths;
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

static_assert(std::ranges::all_of(kTrendReadouts,
                                  [](const TrendReadout& t) {
                                      return readoutInfo(t.readout).kind == ReadoutKind::Number;
                                  }),
              "the trends draw number readouts only");
