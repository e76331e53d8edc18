#pragma once
// What recording and replay need from the board session, and no more: the
// session's clock and the port in use (for a capture's header and the chart's
// caption), the pipeline's consumers, the pipeline a replay plays into, and
// a replay taken up as the link in use while it plays.

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

class BoardLink;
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
    // `replay` becomes the link in use. The session remembers the link in
    // use before it and where that was open, and, once its load sequence has
    // run, closes it without reopening. A replay taken up during another
    // replaces it; the link remembered stays.
    virtual void playBack(std::unique_ptr<BoardLink> replay) = 0;
    // What follows the end of a replay: the link used before it opens again
    // on the same port, device or server (or the probe runs, if none was
    // open), or nothing opens because the operator has chosen a port, which
    // opens next.
    enum class AfterReplay {
        GoBack,
        StayClosed
    };
    // The replay's link closes and goes; the link remembered is in use
    // again. Before the load sequence has run nothing opens: the load
    // sequence opens the ports.
    virtual void endPlayback(AfterReplay after) = 0;
    // Whether a replay feeds the pipeline: the readouts count it as live data.
    virtual void setReplaying(bool replaying) = 0;
    // A paused replay sends nothing: its readouts are not stale for that.
    virtual void setReplayPaused(bool paused) = 0;
};
