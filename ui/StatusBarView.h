#pragma once
// The main window's status bar: the clock on the left, always shown, then
// passing messages about files beside it, and on the right the recording and
// replay indicators and the replay's controls (shown only while they have
// something to say) and the link indicator. A message gets up to three
// quarters of the width the replay's controls leave, the clock's room
// included; of the rest, the indicators shown take what they need and the
// link indicator what remains (when that is too little, the indicators are
// shortened alike: StatusRoom.h). A shortened text (paths and file names in
// the middle first) has its full text as its tooltip. Nothing covers the
// clock: a message anyone puts into the bar itself is shown as a file
// message is.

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
    static constexpr int kFileMessageMs = 10'000;

    // Fills `bar` and starts the clock.
    explicit StatusBarView(QStatusBar& bar);

    // Shortened to fit beside the clock; the tooltip has all of it.
    void showLinkStatus(const QString& text);
    // An empty text hides the indicator.
    void showRecordingIndicator(const QString& text, const QString& tip);
    void showReplayIndicator(const QString& text, const QString& tip);
    void showReplayBar(bool shown);
    // A passing message about a file, shown for ten seconds: `text`,
    // shortened if need be, with `full` (or else `text`) as the tooltip.
    void showFileMessage(const QString& text, const QString& full = {});
    // Ends the message before its time.
    void clearFileMessage() { endFileMessage(); }
    void stopClock() { rtcTimer_.stop(); }

    // The message as shown (shortened to fit), with its full text as tooltip.
    QLabel* fileMessageLabel() const { return fileMessageLabel_; }
    QLabel* linkIndicator() const { return linkIndicator_; }
    QLabel* recordingIndicator() const { return recordingIndicator_; }
    QLabel* replayIndicator() const { return replayIndicator_; }
    // Hidden until a replay shows it.
    ReplayBar* replayBar() const { return replayBar_; }

signals:
    // A passing message has been shown (its full text).
    void fileMessageShown(const QString& text);

private:
    void tickClock();
    // Shares the bar's width between the message (or the clock), the
    // indicators and the link indicator, and fits the texts into it.
    void arrange();
    void messageChanged(const QString& shown);
    void endFileMessage();

    QStatusBar& bar_;
    QLabel* clock_ = nullptr;
    QLabel* fileMessageLabel_ = nullptr;
    QLabel* linkIndicator_ = nullptr;
    QLabel* recordingIndicator_ = nullptr;
    QLabel* replayIndicator_ = nullptr;
    ReplayBar* replayBar_ = nullptr;
    QTimer rtcTimer_;
    QTimer fileMessageTimer_;
    // In full; the labels show them shortened to fit.
    QString linkText_;
    QString recordingText_;
    QString recordingTip_;
    QString replayText_;
    QString replayTip_;
    QString fileMessage_;
    QString fileMessageFull_;
};
