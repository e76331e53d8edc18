#pragma once
// A capture played back as the board's link: the session uses it as it uses
// a serial port or a serial device server, while it plays in their place.
// Its ReplaySource hands the capture's records to the pipeline at their
// recorded times; nothing sent to it goes anywhere (send() is false: no
// board listens), and it never counts as open, so the board's start-up
// commands wait for a real link. Its status names the capture while it
// plays, and says when it has ended or where damage stopped it.

#include "link/BoardLink.h"
#include "record/ReplaySource.h"

class ReplayLink final : public BoardLink {
    Q_OBJECT
public:
    explicit ReplayLink(ChunkPipeline& pipeline, QObject* parent = nullptr);

    // Opens a capture and reads its header; returns why it cannot, or an
    // empty text. It plays once source().start() is called.
    QString open(const QString& capture);
    // The playing itself: speed, pause, seek and where it stands.
    ReplaySource& source() { return source_; }
    const ReplaySource& source() const { return source_; }

    bool isOpen() const override { return false; }
    const LinkStatus& status() const override { return status_; }
    bool send(QByteArrayView) override { return false; }
    // Stops playing; the capture is no longer in use.
    void close() override;
    QString deviceName() const override { return status_.device; }

private:
    // Playing, or ended (played to the end or stopped at damage).
    void followSource();
    void setStatus(const LinkStatus& status);

    ReplaySource source_;
    LinkStatus status_;
};
