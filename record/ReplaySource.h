#pragma once
// Plays a capture back as a source of the chunk pipeline, at the pace it was
// recorded, sped up, or as fast as possible: what the board sent goes in as
// received chunks, what the program sent as commands, each with its recorded
// time, so every consumer sees the run as it saw it live. The pipeline's
// decoder starts from its initial state, so a replay shows the recording
// from its start: the consumers should be showing their initial state too.
//
// The event loop never waits on a replay for more than kTurnMs of work: at
// any speed, however many records share one time, a turn ends after that
// long and the next one is queued. A speed the machine cannot keep up with
// plays as fast as it can, and isBehind() says so.
//
// A replay can be paused (nothing more goes into the pipeline, the position
// stays) and moved: forward, everything up to the new position is played
// at once, in order, a turn at a time, so every consumer still sees every
// record; back, the replay starts again from the beginning (restarted()
// tells the consumers to start afresh too) and goes forward from there.

#include "record/CaptureLength.h"
#include "record/CaptureReader.h"

#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QTimer>

#include <memory>

class ChunkPipeline;

class ReplaySource : public QObject {
    Q_OBJECT
public:
    // Speeds: a factor of the recorded pace, or kAsFastAsPossible.
    static constexpr int kAsFastAsPossible = 0;
    // The most work a turn of the event loop does.
    static constexpr int kTurnMs = 10;

    explicit ReplaySource(ChunkPipeline& pipeline, QObject* parent = nullptr);

    // Opens a capture and reads its header; returns why it cannot, or an
    // empty text.
    QString open(const QString& path);
    void start();
    void stop();

    void pause();
    void resume();
    bool isPaused() const { return paused_; }
    // Moves to `ms` of the recording's time; a paused replay stays paused
    // there. Past the end, the replay plays to its end and finishes.
    void seek(qint64 ms);
    bool isSeeking() const { return seekToMs_ >= 0; }
    qint64 seekTargetMs() const { return seekToMs_; }

    // The recording's length (the time of its last readable record), found
    // beside the replay after open(); -1 until then.
    qint64 lengthMs() const;

    void setSpeed(int speed);
    int speed() const { return speed_; }

    bool isPlaying() const { return timer_.isActive(); }
    bool isFinished() const { return finished_; }
    // The records due at this speed came faster than they could be played.
    // Told for kBehindShownMs after the last turn that could not play all
    // that was due.
    bool isBehind() const;
    static constexpr int kBehindShownMs = 1500;
    QString path() const { return path_; }
    const capture::Header& header() const { return reader_->header(); }
    // Where the replay stands in the recording's time (while seeking, how
    // far the seek has come).
    qint64 positionMs() const;
    qint64 bytesPlayed() const { return bytesPlayed_; }
    // Damage that ended the replay early.
    const std::optional<CaptureProblem>& problem() const { return reader_->problem(); }

signals:
    void finished();
    // A seek back: the pipeline starts from its initial state again, and
    // every consumer showing the replay should start afresh too.
    void restarted();
    // Paused, resumed, a seek begun or done, or the length found.
    void stateChanged();

private:
    void tick();
    void endSeek();
    void finish();
    // Back to the first record, the pipeline restarted; false if there is none.
    bool rewind();
    bool readNext();
    void play(const capture::Record& record);
    void scheduleNext();

    ChunkPipeline& pipeline_;
    QFile file_; // opened by its descriptor: it has no name of its own
    QString path_;
    std::unique_ptr<CaptureReader> reader_;
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 clockBaseMs_ = 0; // recording time when clock_ started
    int speed_ = 1;
    bool havePending_ = false;
    capture::Record pending_;
    bool finished_ = false;
    QElapsedTimer behindSince_;
    qint64 bytesPlayed_ = 0;
    qint64 lastPlayedMs_ = 0;
    bool paused_ = false;
    qint64 seekToMs_ = -1; // the position a seek goes to; -1: none
    CaptureLength length_;
};
