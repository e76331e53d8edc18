#pragma once
// What the recording control shows of recording and replay: the status
// bar's indicators (an empty text hides one), the File menu's state, the
// replay's controls, passing messages, and the chart it saves as an image;
// and where it hears the operator: the File menu's recording items and the
// replay bar, whose signals it connects to itself. No widgets here; the
// main window is one such view.

#include "ui/ReplayState.h"

#include <QImage>
#include <QString>

class RecordingMenu;
class ReplayBar;

class RecordingView {
public:
    virtual ~RecordingView() = default;

    virtual void showRecordingIndicator(const QString& text, const QString& tip) = 0;
    virtual void showReplayIndicator(const QString& text, const QString& tip) = 0;
    virtual void setRecordingState(bool recording, bool replaying) = 0;
    virtual void showReplaySpeed(int speed) = 0;
    // The replay's controls (hidden when `shown` is false) and Pause/Resume.
    virtual void showReplayControls(bool shown, const ReplayState& state) = 0;
    // A passing message about a file.
    virtual void showFileMessage(const QString& text, const QString& full = {}) = 0;
    // The folder File > Open Recording Folder opens.
    virtual void showRecordingFolder(const QString& folder) = 0;
    // What the window shows before the first byte: a replay starts from it.
    virtual void showInitialBoardView() = 0;
    // The chart with its scale labels and `caption`, as an image.
    virtual QImage chartImage(const QString& caption) const = 0;

    // The views that ask for recordings and replays: the File menu's items
    // and the replay's controls.
    virtual RecordingMenu* recordingMenu() const = 0;
    virtual ReplayBar* replayBar() const = 0;
};
