#pragma once
// The values of a stretch of the history as CSV, as the Trends window
// exports what it shows: one row per value kept, in time order, with the
// time since the run's first reading (h:mm:ss.mmm and seconds), the
// series' name as the capture's CSV names it, the value as the readout
// shows it and its unit. Nothing is resampled: every value is the one the
// board sent.

#include "analysis/ReadingHistory.h"

class QIODevice;

// Writes the header and the rows of [fromMs, toMs] (source times); returns
// whether everything was written.
bool writeVisibleDataCsv(const ReadingHistory& history, std::int64_t fromMs, std::int64_t toMs, bool withWaveform,
                         QIODevice& out);
