#pragma once
// The report's plots of the CO2 waveform, drawn offscreen with QCustomPlot
// into pictures the report places: the whole run, a range measured, and a
// step with its 10 % and 90 % points marked. Times are on the capture's
// clock (seconds from its start), as everywhere in the report.

#include "analysis/Series.h"
#include "analysis/Steps.h"

#include <QPicture>
#include <QString>

#include <vector>

// The waveform in `range`, with `marks` (times) drawn as vertical lines.
QPicture waveformPlot(const analysis::Series& wave, analysis::TimeRange range, int width, int height,
                      const std::vector<double>& marks = {});

// The waveform around `step`, its 10 % and 90 % points marked and labelled,
// and the marker that started it where there is one.
QPicture stepPlot(const analysis::Series& wave, const analysis::Step& step, int number, int width, int height);

// The few steps worth a plot: the first rise and fall, and the slowest
// rise and fall; their indices in `steps`, in time order.
std::vector<std::size_t> stepsToPlot(const std::vector<analysis::Step>& steps);
