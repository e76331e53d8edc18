#pragma once
// A capture file to the CSV of decoded values, without a window: the same
// CsvRecorder the live recording uses, fed from a CaptureReader, so the CSV
// is byte for byte the one recorded with the capture.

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
