#include "record/CaptureReview.h"

#include "record/CapturePlayback.h"
#include "telemetry/ChunkPipeline.h"

#include <QFile>

CaptureReviewResult reviewCapture(const QString& path, ReadingConsumer& consumer)
{
    CaptureReviewResult result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = file.errorString();
        return result;
    }
    CaptureReader reader(file);
    if (!reader.readHeader()) {
        result.error = reader.problem() ? reader.problem()->reason : QStringLiteral("not a capture");
        return result;
    }
    result.header = reader.header();
    ChunkPipeline pipeline;
    pipeline.addReadingConsumer(consumer);
    capture::Record record;
    std::int64_t lastTimeMs = 0;
    while (reader.next(record)) {
        playRecord(pipeline, record);
        lastTimeMs = record.timeMs;
    }
    pipeline.finish(lastTimeMs);
    result.records = reader.recordsRead();
    result.stoppedAt = reader.problem();
    return result;
}
