#pragma once
// What recording and replay need from the board session, and no more: the
// session's clock and the port in use (for a capture's header and the chart's
// caption), the pipeline's consumers, the pipeline a replay plays into, and
// the ports put aside for a replay and taken up again after it.

#include <QString>

#include <cstdint>
#include <optional>

class ByteConsumer;
class ChunkPipeline;
class Decoder;
class ReadingConsumer;

class RecordingSession {
public:
    virtual ~RecordingSession() = default;

    // The port the board's bytes come in through now.
    struct PortInUse {
        int comPort = 0; // COM1..COM8, or 0 for a device opened by its path
        QString device;
    };
    virtual std::optional<PortInUse> portInUse() const = 0;
    // The time the pipeline's live events carry, in milliseconds.
    virtual std::int64_t nowMs() const = 0;
    virtual const Decoder& decoder() const = 0;

    virtual void addByteConsumer(ByteConsumer& consumer) = 0;
    virtual void removeByteConsumer(ByteConsumer& consumer) = 0;
    virtual void addReadingConsumer(ReadingConsumer& consumer) = 0;
    virtual void removeReadingConsumer(ReadingConsumer& consumer) = 0;

    // A replay plays into the pipeline in place of the port.
    virtual ChunkPipeline& pipeline() = 0;
    // A replay begins: the session remembers the port in use and, once its
    // load sequence has run, closes it without reopening.
    virtual void leavePortsForReplay() = 0;
    // The replay has ended: the port used before opens again (or the probe
    // runs, if none was open).
    virtual void returnToPorts() = 0;
    // Whether a replay feeds the pipeline: the readouts count it as live data.
    virtual void setReplaying(bool replaying) = 0;
    // A paused replay sends nothing: its readouts are not stale for that.
    virtual void setReplayPaused(bool paused) = 0;
};
