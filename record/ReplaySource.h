#pragma once
// Plays a capture back through a decoder of its own into a sink (the main
// window), at the pace it was recorded, sped up, or as fast as possible.
// Only what the board sent is played; the commands the program sent are
// skipped. The decoder starts from its initial state, so a replay shows the
// recording from its start: the sink should be showing its initial state too.
//
// As fast as possible, records go in batches of at most kBatchMs of work,
// with the event loop running between them, so the window stays responsive.

#include "record/CaptureReader.h"
#include "telemetry/Decoder.h"

#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QTimer>

#include <memory>

class ReplaySource : public QObject {
    Q_OBJECT
public:
    // Speeds: a factor of the recorded pace, or kAsFastAsPossible.
    static constexpr int kAsFastAsPossible = 0;
    static constexpr int kBatchMs = 20;

    explicit ReplaySource(TelemetrySink& sink, QObject* parent = nullptr);

    // Opens a capture and reads its header; returns why it cannot, or an
    // empty text.
    QString open(const QString& path);
    void start();
    void stop();

    void setSpeed(int speed);
    int speed() const { return speed_; }

    bool isPlaying() const { return timer_.isActive(); }
    bool isFinished() const { return finished_; }
    QString path() const { return file_.fileName(); }
    const capture::Header& header() const { return reader_->header(); }
    // Where the replay stands in the recording's time.
    qint64 positionMs() const;
    qint64 bytesPlayed() const { return bytesPlayed_; }
    // Damage that ended the replay early.
    const std::optional<CaptureProblem>& problem() const { return reader_->problem(); }

signals:
    void finished();

private:
    void tick();
    bool readNext();
    void play(const capture::Record& record);
    void scheduleNext();

    Decoder decoder_;
    QFile file_;
    std::unique_ptr<CaptureReader> reader_;
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 clockBaseMs_ = 0; // recording time when clock_ started
    int speed_ = 1;
    bool havePending_ = false;
    capture::Record pending_;
    bool finished_ = false;
    qint64 bytesPlayed_ = 0;
    qint64 lastPlayedMs_ = 0;
};
