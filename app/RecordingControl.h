#pragma once
// Recording, replay and the chart image for one board session: acts on the
// window's File menu intents (once a window is attached; without one it
// records all the same) and is what the command line calls.
//
// It reaches the session only through RecordingSession. Recording: a
// Recorder reads every received chunk and every reading and command of the
// session's pipeline. Replay: a ReplayLink on the capture becomes the
// session's link in use (the link before it put aside: no command goes out
// and no byte comes in), the window goes back to its initial readouts and
// grid, and the link's ReplaySource plays the capture into the session's
// pipeline. Stopping the replay hands the session back to its link before.

#include "app/RecordingSession.h"
#include "app/ReplayMarkerNotice.h"
#include "record/Recorder.h"
#include "record/ReplaySource.h"

#include <QImage>
#include <QObject>
#include <QTimer>

class RecordingView;

class RecordingControl : public QObject {
    Q_OBJECT
public:
    explicit RecordingControl(RecordingSession& session);

    // The view whose indicators and File menu this serves; its File menu's
    // recording items and its replay bar reach this directly. Once only.
    void attachWindow(RecordingView& view);
    // The File menu's and replay bar's intents: each tells the view why it
    // could not be done, where it could not.
    void recordAsked(const QString& base, bool replaceAgreed);
    void replayAsked(const QString& capture);
    void pauseOrResumeAsked();
    void saveChartAsked(const QString& path);
    // The load sequence has reached its end: a recording asked for before
    // begins now.
    void loadDone();
    // The program ends: the recording ends in order, a replay stops.
    void end();
    ~RecordingControl() override;

    // Starts recording to BASE.tcap and BASE.csv; returns why it cannot, or
    // an empty text. Files of that name are never replaced unless the
    // operator agreed. Before the window's load sequence the files are
    // checked now and the recording starts once the port is open, just
    // before the start-up commands, so it holds them.
    QString startRecording(const QString& base, bool replaceAgreed = false);
    void stopRecording();
    bool isRecording() const { return recorder_.isRecording() || !deferredBase_.isEmpty(); }
    // BASE of the recording being written, or empty.
    QString recordingBase() const { return recorder_.isRecording() ? recorder_.base() : QString(); }

    // Replays a capture; returns why it cannot, or an empty text. Before
    // the load sequence the probe is skipped: no port opens at all.
    QString startReplay(const QString& capture);
    // Ends a replay; what the session does next (RecordingSession::AfterReplay).
    using AfterReplay = RecordingSession::AfterReplay;
    void stopReplay(AfterReplay after = AfterReplay::GoBack);
    bool isReplaying() const { return replay_ != nullptr; }
    void setReplaySpeed(int speed);
    // Pausing keeps the position and the readouts (not stale for it);
    // seeking back restarts whatever shows the replay, as a new replay does.
    void pauseReplay();
    void resumeReplay();
    void seekReplay(qint64 ms);
    const ReplaySource* replay() const { return replay_; }

    // The chart as PNG: its scale labels beside it, the chart at the
    // screen's device pixels, and a caption line (program, port, `when`).
    QString saveChart(const QString& path);
    QImage chartImageAt(const QDateTime& when) const;
    // What the chart shows: "COM1 (/dev/ttyUSB0)", a replay, or no port.
    QString chartSource() const;

    Recorder& recorder() { return recorder_; }

signals:
    // A replay begins: whatever shows the live run's past starts afresh.
    void replayStarted();
    void replayFinished();
    // The replay has ended (stopped, or another source chosen): the live run goes on.
    void replayStopped();

private:
    void beginRecording(const QString& base, bool replaceAgreed);
    void showRecording();
    void showReplay();
    void showState();
    void replayRestarted();
    void onRecordingFailed(const QString& reason);

    RecordingView* view_ = nullptr;
    RecordingSession& session_;
    Recorder recorder_;
    // The status bar shows a marker's text as the replay passes it.
    ReplayMarkerNotice markerNotice_;
    // Plays in the session's link in use while a replay runs.
    ReplaySource* replay_ = nullptr;
    int replaySpeed_ = 1;
    QTimer indicatorTimer_;
    bool loaded_ = false;
    QString recordingProblem_; // why the last recording stopped or did not start
    QString deferredBase_;
    bool deferredReplace_ = false;
};
