#pragma once
// A capture's record handed to the chunk pipeline as the live run had it:
// what the board sent as a received chunk, what the program sent as a
// command, a marker as a marker, each at its recorded time.

#include "record/CaptureFormat.h"
#include "telemetry/ChunkPipeline.h"

inline void playRecord(ChunkPipeline& pipeline, const capture::Record& record)
{
    if (record.direction == capture::Direction::In)
        pipeline.receive(record.bytes, record.timeMs);
    else if (record.direction == capture::Direction::Marker)
        pipeline.markerSet(capture::markerText(record.bytes), record.timeMs);
    else
        pipeline.commandSent(record.bytes, record.timeMs);
}
