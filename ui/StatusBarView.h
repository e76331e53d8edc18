#pragma once
// The main window's status bar: the clock on the left, then the recording
// and replay indicators and the replay's controls (shown only while they have
// something to say) and the link indicator on the right, and passing
// messages about files.

#include <QObject>
#include <QString>
#include <QTimer>

class QLabel;
class QStatusBar;
class ReplayBar;

class StatusBarView : public QObject {
    Q_OBJECT
public:
    static constexpr int kClockIntervalMs = 350;

    // Fills `bar` and starts the clock.
    explicit StatusBarView(QStatusBar& bar);

    // Shortened to fit beside the clock; the tooltip has all of it.
    void showLinkStatus(const QString& text);
    // An empty text hides the indicator.
    void showRecordingIndicator(const QString& text, const QString& tip);
    void showReplayIndicator(const QString& text, const QString& tip);
    // A passing message about a file.
    void showFileMessage(const QString& text);
    void stopClock() { rtcTimer_.stop(); }

    QLabel* linkIndicator() const { return linkIndicator_; }
    QLabel* recordingIndicator() const { return recordingIndicator_; }
    QLabel* replayIndicator() const { return replayIndicator_; }
    // Hidden until a replay shows it.
    ReplayBar* replayBar() const { return replayBar_; }

private:
    void tickClock();

    QStatusBar& bar_;
    QLabel* clock_ = nullptr;
    QLabel* linkIndicator_ = nullptr;
    QLabel* recordingIndicator_ = nullptr;
    QLabel* replayIndicator_ = nullptr;
    ReplayBar* replayBar_ = nullptr;
    QTimer rtcTimer_;
};
