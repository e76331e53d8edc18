#pragma once
// The numbers of each readout over a stretch of the run, as the trends'
// range table shows them: how many values, mean, standard deviation,
// minimum, maximum, first, last, change (last − first) and duration (from
// the first value's time to the last's). Values are as the readouts show
// them (tenths already divided).
//
// The standard deviation is the sample standard deviation (divided by
// n − 1): a stretch of a bench run is a sample of what the board reads in
// that condition. The figures follow the one rule of analysis::Moments
// (SeriesMath.h): with fewer than two values the standard deviation is
// missing (NaN), and with no value every figure but the count is; the
// texts show those cells empty.

#include "analysis/ReadingHistory.h"

#include <QString>

#include <cstdint>
#include <vector>

struct ReadoutStatistics {
    Readout readout = Readout::Etco2;
    std::int64_t count = 0;
    double mean = 0;
    double sd = 0;
    double min = 0;
    double max = 0;
    double first = 0;
    double last = 0;
    double change = 0;
    double durationS = 0;
};

struct RangeStatistics {
    std::int64_t fromMs = 0; // source times, inclusive
    std::int64_t toMs = 0;
    std::vector<ReadoutStatistics> rows; // in the order of kTrendReadouts
};

// Statistics of one readout's values at source times [fromMs, toMs].
ReadoutStatistics readoutStatistics(const ReadingHistory& history, Readout readout, std::int64_t fromMs,
                                    std::int64_t toMs);
// Every trend readout over [fromMs, toMs] (the ends in either order).
RangeStatistics rangeStatistics(const ReadingHistory& history, std::int64_t fromMs, std::int64_t toMs);

// The table with a header line, one line per readout, "\n" after each. The
// range's ends are given as seconds after `originMs`. Numbers use a point
// and as many digits as they need (up to 6 significant after the point);
// empty cells where a figure does not exist.
QString statisticsTsv(const RangeStatistics& stats, std::int64_t originMs);
QString statisticsCsv(const RangeStatistics& stats, std::int64_t originMs);
