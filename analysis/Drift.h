#pragma once
// Drift: the least-squares slope of a readout over a range, per hour, with
// how well a straight line explains it (R squared).

#include "analysis/Series.h"

namespace analysis {

struct DriftResult {
    bool valid = false; // two samples at different times at least
    std::size_t count = 0;
    double spanS = 0;
    double perHour = 0; // readout units an hour
    double r2 = 0;
    double levelAtStart = 0; // the line at the range's first sample
};

DriftResult measureDrift(const Series& series, TimeRange range);

} // namespace analysis
