#include "analysis/Drift.h"

#include "analysis/SeriesMath.h"

namespace analysis {

DriftResult measureDrift(const Series& series, TimeRange range)
{
    DriftResult r;
    const IndexRange indices = indexRange(series, range);
    r.count = indices.size();
    if (indices.size() < 2)
        return r;
    const double start = series.t[indices.begin];
    r.spanS = series.t[indices.end - 1] - start;
    const LineFit fit = fitLine(timesIn(series, indices), valuesIn(series, indices));
    if (!fit.valid)
        return r;
    r.valid = true;
    r.perHour = fit.slope * 3600.0;
    r.r2 = fit.r2;
    r.levelAtStart = fit.intercept + fit.slope * start;
    return r;
}

} // namespace analysis
