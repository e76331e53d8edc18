#pragma once
// Whether what the readouts show is live. They are stale (and drawn greyed,
// keeping their values) while the port is not open, from a (re)opening until
// the first byte comes, and once nothing has arrived for kSilenceMs: a board
// powered off behind a plugged-in adapter sends nothing, and its last values
// must not pass for live ones. The next byte makes them live again.
//
// It reads every received chunk after the decoder (a ByteConsumer), live or
// replayed alike; the session tells it when the port opens and closes and
// when a replay starts, ends, pauses and resumes. A paused replay sends
// nothing on purpose: its readouts keep counting as live, and the silence
// is counted afresh when it resumes.

#include "telemetry/ByteConsumer.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

class DataFreshness final : public QObject, public ByteConsumer {
    Q_OBJECT
public:
    static constexpr int kSilenceMs = 3000;

    explicit DataFreshness(QObject* parent = nullptr);

    void consume(QByteArrayView chunk, std::int64_t timeMs) override;
    // The port opened (the silence is counted afresh) or closed.
    void setPortOpen(bool open);
    // A replay started (as a port opening) or ended.
    void setReplaying(bool replaying);
    void setReplayPaused(bool paused);

    bool isStale() const { return stale_; }
    // "no data for N s" once nothing has come for kSilenceMs (since the last
    // byte, the port's opening or the start), else empty.
    QString silenceText() const { return silenceText_; }

signals:
    // isStale() or silenceText() changed.
    void changed();

private:
    void update();

    QElapsedTimer silence_;
    QTimer tick_;
    bool portOpen_ = false;
    bool replaying_ = false;
    bool paused_ = false;
    bool byteSinceOpen_ = false;
    bool stale_ = true;
    QString silenceText_;
};
