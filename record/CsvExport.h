#pragma once
// A capture file to the CSV of decoded values, without a window: the
// capture is the source of a chunk pipeline whose only consumer is the same
// CsvRecorder a live recording uses, so the CSV is byte for byte the one
// recorded with the capture.

#include "record/CaptureReader.h"

#include <QString>

#include <optional>

class QIODevice;

struct CsvExportResult {
    bool headerRead = false; // false: nothing could be read
    qint64 records = 0;
    std::optional<CaptureProblem> stoppedAt; // damage or a read error
    QString writeError; // the CSV could not be written
};

// Reads `capture` from its start and writes the CSV to `csv` in blocks.
CsvExportResult exportCaptureToCsv(QIODevice& capture, QIODevice& csv);
