#pragma once
// Where the board's bytes come from and its commands go: a serial port, a
// serial device server over the network, or a capture played back. A link
// hands every received chunk, with the time it came on the session's clock,
// to the chunk pipeline, and every command as far as it went out as a
// commandSent event. It says what state it is in (LinkStatus) whenever that
// changes. The session owns its links and uses one at a time.

#include "link/LinkStatus.h"

#include <QByteArrayView>
#include <QObject>

#include <cstdint>
#include <functional>

class ChunkPipeline;

class BoardLink : public QObject {
    Q_OBJECT
public:
    // Milliseconds on the session's clock.
    using Clock = std::function<std::int64_t()>;

    // Without a clock every chunk and command is stamped 0.
    BoardLink(ChunkPipeline& pipeline, Clock clock, QObject* parent = nullptr)
        : QObject(parent)
        , pipeline_(pipeline)
        , clock_(std::move(clock))
    {
    }

    // Whether the board is reached now: its bytes can come in and commands
    // go out. A capture played back never is, whatever it plays.
    virtual bool isOpen() const = 0;
    virtual const LinkStatus& status() const = 0;
    // Sends one command; false when nothing listens (the link is closed, a
    // replay) or the link failed while sending. No command is acknowledged.
    virtual bool send(QByteArrayView command) = 0;
    // Closes the link and stops any reopening until it is opened again.
    virtual void close() = 0;
    // Hands on at once whatever waits to be read (before a recording ends).
    virtual void readNow() { }
    // The device the link is open on ("/dev/ttyUSB0", "tcp://bench:4001",
    // the path of a capture played back), empty while closed.
    virtual QString deviceName() const = 0;

signals:
    void statusChanged(const LinkStatus& status);

protected:
    std::int64_t nowMs() const { return clock_ ? clock_() : 0; }
    ChunkPipeline& pipeline() { return pipeline_; }

private:
    ChunkPipeline& pipeline_;
    Clock clock_;
};
