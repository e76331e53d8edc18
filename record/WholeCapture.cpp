/*
 * Plays a capture whole, without pacing, through a fresh ChunkPipeline. readWholeCapture opens the
 * file, scans it for damage and rewinds it. It then plays either the whole file or a BoundedDevice
 * that ends at the damage's good end. playWholeCapture reads the header, feeds the records in
 * order, reports byte progress and finishes the pipeline at the last record's time, so an open
 * text completes.
 */
#include "record/WholeCapture.h"

#include "record/CaptureDamage.h"
#include "record/CaptureFile.h"
#include "record/CapturePlayback.h"
#include "telemetry/ChunkPipeline.h"

#include <QFile>

WholeCaptureResult readWholeCapture(const QString& path, ReadingConsumer& consumer)
{
    QFile file;
    if (const QString why = openCaptureFile(file, path); !why.isEmpty()) {
        WholeCaptureResult result;
        result.error = why;
        return result;
    }
    // A damaged capture is played up to where its damage begins, which may
    // be before the reader would notice it: the same check --report makes.
    const std::optional<CaptureDamage> damage = findCaptureDamage(file);
    // Playing must start at the header, at byte 0, whatever position the damage scan left the file
    // at.
    if (!file.seek(0)) {
        WholeCaptureResult result;
        result.error = file.errorString();
        return result;
    }
    if (!damage)
        return playWholeCapture(file, {&consumer});
    BoundedDevice good(file, damage->goodEnd);
    WholeCaptureResult result = playWholeCapture(good, {&consumer});
    // A read error stays the result; otherwise the damage found by the scan is reported, even if
    // the bounded read ended cleanly.
    if (result.error.isEmpty())
        result.stoppedAt = damage->problem;
    return result;
}

WholeCaptureResult playWholeCapture(QIODevice& in, std::initializer_list<ReadingConsumer*> consumers,
                                     const CaptureProgress& progress)
{
    // Often enough for a progress shown to a person, seldom enough to cost nothing.
    constexpr qint64 kRecordsBetweenProgress = 4096;
    WholeCaptureResult result;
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
        result.lastTimeMs = record.timeMs;
        // With 4096, progress is told after records 4096, 8192 and so on, then once more at the
        // end.
        if (progress && reader.recordsRead() % kRecordsBetweenProgress == 0)
            progress(reader.offset());
    }
    if (progress)
        progress(reader.offset());
    pipeline.finish(result.lastTimeMs);
    result.records = reader.recordsRead();
    result.stoppedAt = reader.problem();
    return result;
}
