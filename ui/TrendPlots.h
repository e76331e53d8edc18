#pragma once
// The plots the Trends window stacks on its time axis, top to bottom, and
// the readouts each one draws. The CO2 plot may also draw the waveform. A
// plot of one readout takes its name, title and unit from the readout table.

#include "analysis/TrendReadouts.h"

#include <array>
#include <string_view>
#include <vector>

struct TrendPlotDef {
    std::string_view key; // remembered in the settings
    std::string_view title;
    std::string_view unit;
    std::vector<Readout> readouts;
};

inline TrendPlotDef trendPlotOf(Readout r)
{
    const ReadoutInfo& info = readoutInfo(r);
    return {info.name, info.title, info.unit, {r}};
}

static_assert(readoutInfo(Readout::Etco2).unit == readoutInfo(Readout::Inco2).unit,
              "etCO2 and inCO2 share the CO2 plot and its unit");

inline const std::array<TrendPlotDef, 6>& trendPlotDefs()
{
    static const std::array<TrendPlotDef, 6> defs = {{
        {"co2", "CO2: etCO2, inCO2", readoutInfo(Readout::Etco2).unit, {Readout::Etco2, Readout::Inco2}},
        trendPlotOf(Readout::Respiration),
        trendPlotOf(Readout::Fio2),
        trendPlotOf(Readout::Flowrate),
        trendPlotOf(Readout::Temperature),
        trendPlotOf(Readout::Pressure),
    }};
    return defs;
}
