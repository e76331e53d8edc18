#pragma once
// The File menu's items for recordings, the chart image and the report, with the file
// dialogs they open. It only asks: what to do with the answers is the
// session's business: the recording control and the Trends connect to
// these signals directly.

#include <QObject>

class QAction;
class QActionGroup;
class QMenu;
class QWidget;

class RecordingMenu : public QObject {
    Q_OBJECT
public:
    // Adds the items to `file`, in order, where the next item would go.
    RecordingMenu(QMenu& file, QWidget& dialogParent);

    // Which items can be used now.
    void setState(bool recording, bool replaying);
    // Pause Replay reads Resume Replay while a replay is paused.
    void showPaused(bool paused);
    // The speed shown as chosen (a factor, or 0 for as fast as possible).
    void showSpeed(int speed);

    // The Start Recording dialog's title: it names the two files written.
    static QString recordingDialogTitle();

    // The folder of the recording made last, which Open Recording Folder
    // opens (in the system's file manager); empty for none yet.
    void setRecordingFolder(const QString& folder);

signals:
    void recordRequested(const QString& base, bool replaceAgreed);
    void stopRecordingRequested();
    // Replay Recording…: play the capture at its pace in the main window.
    void openRecordingRequested(const QString& capture);
    // Open Recording…: the capture whole, at once, for review.
    void captureTrendsRequested(const QString& capture);
    void stopReplayRequested();
    // Pause Replay or Resume Replay.
    void pauseReplayRequested();
    void replaySpeedChosen(int speed);
    void saveChartRequested(const QString& path);
    // Save Report…: the live session's test report, to `path`.
    void saveReportRequested(const QString& path);

private:
    void askRecording();
    void askReplay();
    QString askCapture(const QString& title);
    void askChartImage();

    QWidget& parent_;
    QAction* start_ = nullptr;
    QAction* stop_ = nullptr;
    QAction* openFolder_ = nullptr;
    QString recordingFolder_;
    QAction* open_ = nullptr;
    QAction* review_ = nullptr;
    QAction* stopReplay_ = nullptr;
    QAction* pauseReplay_ = nullptr;
    QActionGroup* speeds_ = nullptr;
};
