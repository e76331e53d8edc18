#pragma once
// The plots the Trends window stacks on its time axis, top to bottom, and
// the readouts each one draws, derived from the readout table: one plot per
// trend plot named there, in the order of its readouts' places. A plot of
// one readout takes its title and unit from it; a shared plot names its
// readouts. The waveform is drawn on the plot the table gives it.

#include "analysis/TrendReadouts.h"

#include <string>
#include <string_view>
#include <vector>

struct TrendPlotDef {
    std::string_view key; // remembered in the settings
    std::string title;
    std::string_view unit;
    std::vector<Readout> readouts;
    bool waveform = false; // whether it may also draw the waveform
};

inline const std::vector<TrendPlotDef>& trendPlotDefs()
{
    static const std::vector<TrendPlotDef> defs = [] {
        std::vector<TrendPlotDef> made;
        for (const TrendReadout& t : kTrendReadouts) {
            auto plot = std::find_if(made.begin(), made.end(), [&](const TrendPlotDef& d) { return d.key == t.plot; });
            if (plot == made.end()) {
                made.push_back({t.plot, std::string(t.title), t.unit, {}, t.plot == kWaveformInfo.trendPlot});
                plot = made.end() - 1;
            } else if (plot->readouts.size() == 1) {
                // "CO2: etCO2, inCO2": the plot's name, then its readouts.
                std::string name(plot->key);
                std::ranges::transform(name, name.begin(), [](char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; });
                plot->title = name + ": " + std::string(trendReadout(plot->readouts.front())->shortTitle);
            }
            if (!plot->readouts.empty())
                plot->title += ", " + std::string(t.shortTitle);
            plot->readouts.push_back(t.readout);
        }
        return made;
    }();
    return defs;
}
