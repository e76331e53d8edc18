#pragma once
// Whether what the readouts show is live. They are stale (and drawn greyed,
// keeping their values) while the port is not open, from a (re)opening until
// the first byte comes, and once nothing has arrived for kSilenceMs: a board
// powered off behind a plugged-in adapter sends nothing, and its last values
// must not pass for live ones. The next byte makes them live again.
//
// One number readout alone goes stale too when the board keeps sending but
// no longer sends that readout: once it has not come for three times its own
// usual interval (the median of its last intervals), and at least
// kReadoutLeastSilenceMs. The board's wire format cannot carry every value
// after every other (a low etCO2 after another channel, for one), so a
// readout can stop while the rest go on; its last value must not pass for
// the present one either. It is live again with its next value.
//
// It reads every received chunk after the decoder (a ByteConsumer) and every
// reading (a ReadingConsumer), live or replayed alike; the session tells it
// when the port opens and closes and when a replay starts, ends, pauses and
// resumes. A paused replay sends nothing on purpose: its readouts keep
// counting as live, and the silence is counted afresh when it resumes.
//
// Time comes from a clock that can be replaced (setClock), so the silences
// can be counted without waiting for them.

#include "protocol/Readout.h"
#include "telemetry/ByteConsumer.h"
#include "telemetry/ReadingConsumer.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class DataFreshness final : public QObject, public ByteConsumer, public ReadingConsumer {
    Q_OBJECT
public:
    static constexpr int kSilenceMs = 3000;
    // A readout's own silence is never shorter than this.
    static constexpr int kReadoutLeastSilenceMs = 10'000;
    // A readout's usual interval: the median of this many of its last ones.
    static constexpr int kIntervalsKept = 15;

    // Milliseconds on a clock that never runs back.
    using Clock = std::function<std::int64_t()>;

    // By default on a monotonic clock of its own.
    explicit DataFreshness(QObject* parent = nullptr);

    // Counts on `clock` from now on (tests: a clock they move by hand; call
    // recheck() after moving it).
    void setClock(Clock clock);
    // Looks at the clock now; the timer does so whenever the state can change.
    void recheck() { update(); }

    void consume(QByteArrayView chunk, std::int64_t timeMs) override;
    void reading(const Reading& reading) override;
    void waveform(const WaveformSample&) override { }
    void textChanged(Readout, const QString&, std::int64_t) override { }

    // The port opened (the silence is counted afresh) or closed.
    void setPortOpen(bool open);
    // A replay started (as a port opening) or ended.
    void setReplaying(bool replaying);
    void setReplayPaused(bool paused);

    bool isStale() const { return stale_; }
    // Whether this readout alone has stopped coming while the board sends
    // others (isStale() says whether they all have).
    bool isReadoutStale(Readout readout) const { return readoutStale_[readoutIndex(readout)]; }
    // "no data for N s" once nothing has come for kSilenceMs (since the last
    // byte, the port's opening or the start), else empty.
    QString silenceText() const { return silenceText_; }

signals:
    // isStale(), isReadoutStale() or silenceText() changed.
    void changed();

private:
    struct ReadoutTimes {
        std::int64_t lastMs = -1; // -1: not come since the source began
        std::vector<std::int64_t> intervals; // the last kIntervalsKept, oldest first
    };

    void update();
    // The silence of every readout that came is counted afresh from now; a
    // new source forgets what they did before.
    void restartReadouts(bool newSource);
    std::int64_t readoutSilenceLimitMs(const ReadoutTimes& times) const;

    Clock clock_;
    QTimer tick_;
    std::int64_t lastByteMs_ = 0;
    bool portOpen_ = false;
    bool replaying_ = false;
    bool paused_ = false;
    bool byteSinceOpen_ = false;
    bool stale_ = true;
    QString silenceText_;
    std::array<ReadoutTimes, kReadoutCount> readouts_{};
    std::array<bool, kReadoutCount> readoutStale_{};
};
