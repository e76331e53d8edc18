#pragma once
// The replay's controls in the status bar, shown only while a replay runs:
// pause/resume, a position you can drag and where the replay stands in the
// recording's length ("00:12:03 / 01:00:00"). While the handle is dragged
// its time shows above it and beside the bar; releasing it (or clicking
// the groove) asks to seek there. It only shows and asks: the replay is
// the session's business.

#include "ui/ReplayState.h"

#include <QWidget>

class QLabel;
class QToolButton;
class SeekSlider;

class ReplayBar : public QWidget {
    Q_OBJECT
public:
    using State = ReplayState;

    explicit ReplayBar(QWidget* parent = nullptr);

    void showState(const State& state);

    // "01:02:03"
    static QString timeText(qint64 ms);

    QToolButton* pauseButton() const { return pause_; }
    SeekSlider* slider() const { return slider_; }
    QLabel* timeLabel() const { return time_; }

signals:
    void pauseToggled();
    void seekRequested(qint64 ms);

private:
    qint64 sliderMs(int value) const { return qint64(value) * msPerStep_; }
    void showDragged();

    QToolButton* pause_ = nullptr;
    SeekSlider* slider_ = nullptr;
    QLabel* time_ = nullptr;
    State state_;
    qint64 msPerStep_ = 1000;
};
