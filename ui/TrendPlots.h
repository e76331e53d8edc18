#pragma once
// The plots the Trends window stacks on its time axis, top to bottom, and
// the readouts each one draws. The CO2 plot may also draw the waveform.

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

inline const std::array<TrendPlotDef, 6>& trendPlotDefs()
{
    static const std::array<TrendPlotDef, 6> defs = {{
        {"co2", "CO2: etCO2, inCO2", "mmHg", {Readout::Etco2, Readout::Inco2}},
        {"respiration", "Respiration rate", "bpm", {Readout::Respiration}},
        {"fio2", "FiO2", "%", {Readout::Fio2}},
        {"flow", "Flow", "", {Readout::Flowrate}},
        {"temperature", "Bench temperature", "\u00B0C", {Readout::Temperature}},
        {"pressure", "Ambient pressure", "mmHg", {Readout::Pressure}},
    }};
    return defs;
}
