#include "record/CsvExport.h"

#include "record/CsvRecorder.h"

#include <QIODevice>

namespace {

constexpr qsizetype kWriteBlockBytes = 256 * 1024;

bool writeAll(QIODevice& out, QByteArray& rows)
{
    const bool ok = out.write(rows) == rows.size();
    rows.resize(0); // keeps the memory for the next block
    return ok;
}

} // namespace

CsvExportResult exportCaptureToCsv(QIODevice& capture, QIODevice& csv)
{
    CsvExportResult result;
    CaptureReader reader(capture);
    if (!reader.readHeader()) {
        result.stoppedAt = reader.problem();
        return result;
    }
    result.headerRead = true;

    CsvRecorder rows(reader.header().startWallMs);
    // A block, and room for the rows of the record that goes past it.
    rows.out().reserve(2 * kWriteBlockBytes);
    rows.out().append(CsvRecorder::headerRow());
    capture::Record record;
    while (reader.next(record)) {
        rows.add(record);
        if (rows.out().size() >= kWriteBlockBytes && !writeAll(csv, rows.out())) {
            result.writeError = csv.errorString();
            break;
        }
    }
    result.records = reader.recordsRead();
    result.stoppedAt = reader.problem();
    if (result.writeError.isEmpty()) {
        rows.finish();
        if (!writeAll(csv, rows.out()))
            result.writeError = csv.errorString();
    }
    return result;
}
