#pragma once
// Drift: the least-squares slope of a readout over a range, per hour, in the
// readout's unit an hour, with a 95 % confidence interval of the slope and
// how well a straight line explains it (R squared). A drift is only given
// where it can mean something: over a span of ten minutes at least, on a
// signal that holds one level (see LevelHold.h); otherwise the result says
// why not.
//
// The interval comes from the scatter of the means of equal stretches of the
// range about their own line (a t distribution on their number less two),
// so a readout that wanders slowly gets the wide interval it deserves rather
// than one as narrow as its white noise alone would give.

#include "analysis/NotMeasurable.h"
#include "analysis/Series.h"
#include "protocol/Readout.h"

#include <QString>

#include <optional>

namespace analysis {

struct DriftOptions {
    QString unit = QStringLiteral("mmHg"); // the readout's; the drift is in it an hour
    double resolution = 0.1; // the readout's last digit
    double minSpanS = 600;
    int stretches = 20; // for the confidence interval
};

// The unit and last digit of a readout, from the readout table.
DriftOptions driftOptionsFor(Readout readout);

struct DriftResult {
    bool valid = false; // a drift is given; otherwise `whyNot` says why
    std::optional<NotMeasurable> whyNot;
    QString unit; // of the readout; the drift is in this unit an hour
    std::size_t count = 0;
    double spanS = 0;
    double perHour = 0; // readout units an hour
    double perHourLow = 0; // the 95 % confidence interval of the slope
    double perHourHigh = 0;
    double r2 = 0;
    double levelAtStart = 0; // the line at the range's first sample

    // "mmHg/h", or "/h" for a readout without a unit.
    QString unitPerHour() const { return unit + QStringLiteral("/h"); }
};

DriftResult measureDrift(const Series& series, TimeRange range, const DriftOptions& options = {});

// The two-sided 95 % quantile of Student's t distribution.
double studentT95(int degreesOfFreedom);

} // namespace analysis
