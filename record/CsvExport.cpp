#include "record/CsvExport.h"

#include "record/CapturePlayback.h"
#include "record/CsvRecorder.h"
#include "telemetry/ChunkPipeline.h"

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

    // The same pipeline a live run takes, with the CSV as its only consumer.
    ChunkPipeline pipeline;
    CsvRecorder rows(reader.header().startWallMs);
    pipeline.addReadingConsumer(rows);
    // A block, and room for the rows of the record that goes past it.
    rows.out().reserve(2 * kWriteBlockBytes);
    rows.out().append(CsvRecorder::headerRow());
    capture::Record record;
    std::int64_t lastTimeMs = 0;
    while (reader.next(record)) {
        playRecord(pipeline, record);
        lastTimeMs = record.timeMs;
        if (rows.out().size() >= kWriteBlockBytes && !writeAll(csv, rows.out())) {
            result.writeError = csv.errorString();
            break;
        }
    }
    result.records = reader.recordsRead();
    result.stoppedAt = reader.problem();
    if (result.writeError.isEmpty()) {
        pipeline.finish(lastTimeMs);
        rows.finish(lastTimeMs);
        if (!writeAll(csv, rows.out()))
            result.writeError = csv.errorString();
    }
    return result;
}
