/*
 * Hands each source event to the decoder and then to the consumers; empty chunks and commands are
 * dropped before anything is called.
 */
#include "telemetry/ChunkPipeline.h"

#include <QByteArray>

ChunkPipeline::ChunkPipeline()
    : decoder_(readings_)
{
}

void ChunkPipeline::receive(QByteArrayView chunk, std::int64_t timeMs)
{
    if (chunk.isEmpty())
        return;
    decoder_.feed(chunk, timeMs);
    bytes_.forEach([&](ByteConsumer& c) { c.consume(chunk, timeMs); });
}

void ChunkPipeline::commandSent(QByteArrayView command, std::int64_t timeMs)
{
    if (command.isEmpty())
        return;
    // The command is copied, because ReadingConsumer::commandSent takes a QByteArray.
    readings_.commandSent(command.toByteArray(), timeMs);
}

void ChunkPipeline::markerSet(const QString& text, std::int64_t timeMs)
{
    readings_.markerSet(text, timeMs);
}
