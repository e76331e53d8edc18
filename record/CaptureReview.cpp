/*
 * Plays a capture file through a chunk pipeline in one pass. reviewCapture opens the file and
 * hands it to playWholeCapture, which reads the header and then feeds every record to the
 * pipeline's consumers.
 */
#include "record/CaptureReview.h"

#include "record/CaptureFile.h"
#include "record/CapturePlayback.h"
#include "telemetry/ChunkPipeline.h"

#include <QFile>

CaptureReviewResult reviewCapture(const QString& path, ReadingConsumer& consumer)
{
    QFile file;
    if (const QString why = openCaptureFile(file, path); !why.isEmpty()) {
        CaptureReviewResult result;
        result.error = why;
        return result;
    }
    return playWholeCapture(file, {&consumer});
}

CaptureReviewResult playWholeCapture(QIODevice& in, std::initializer_list<ReadingConsumer*> consumers)
{
    CaptureReviewResult result;
    CaptureReader reader(in);
    if (!reader.readHeader()) {
        result.error = reader.problem() ? reader.problem()->reason : QStringLiteral("not a capture");
        return result;
    }
    result.header = reader.header();
    ChunkPipeline pipeline;
    for (ReadingConsumer* consumer : consumers)
        pipeline.addReadingConsumer(*consumer);
    capture::Record record;
    while (reader.next(record)) {
        playRecord(pipeline, record);
        // The last record's time ends the pipeline once the records run out.
        result.lastTimeMs = record.timeMs;
    }
    pipeline.finish(result.lastTimeMs);
    result.records = reader.recordsRead();
    // This is set when the reader stopped on damage. The records before it were played.
    result.stoppedAt = reader.problem();
    return result;
}
