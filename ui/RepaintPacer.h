#pragma once
// Holds the repaints of live values to the pace a screen can show them.
//
// The readouts and the chart change whenever bytes arrive, which can be many
// times a frame. Their state changes at once (a readout's text, the chart's
// drawing); only the repaint waits here.
//
// A repaint asked for one frame period or more after the last frame opens a
// frame: it is handed to Qt at once, and so is every other request until Qt
// has painted this pass of the event loop. A repaint asked for sooner waits,
// together with any others, until one frame period after it was asked for,
// unless a later request opens a frame before then. So a burst of changes
// lands in one paint pass, nothing waits longer than one period, and while
// changes keep coming frames go out about once a period.
//
// Waiting from the request rather than from the last frame matters at the
// board's own pace: a readout arriving between two waveform samples goes out
// with the next sample's frame instead of costing a frame of its own. A frame
// that went out late, after waiting, counts as of the request it waited for,
// so bytes that arrive at about the frame period do not all end up waiting.

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QRegion>
#include <QTimer>
#include <QWidget>

#include <vector>

class RepaintPacer : public QObject {
    Q_OBJECT
public:
    // One frame of a 60 Hz screen, rounded down.
    static constexpr int kFrameMs = 16;

    // The application's pacer, made on first use and owned by the application.
    static RepaintPacer& instance();

    // Repaints all of `widget`, or `area` of it, with the next frame.
    void request(QWidget* widget);
    void request(QWidget* widget, const QRect& area);

    // Whether a repaint waits for its frame.
    bool isWaiting() const { return !pending_.empty(); }
    // Hands every waiting repaint to Qt now.
    void flush();

    // Widgets that ask for repaints here say so when they paint: the frame
    // has gone out, and later requests wait for the next one. (Counting on
    // the paint rather than on an event of its own keeps the pacer from
    // waking the event loop once more every frame.)
    void painting();

private:
    explicit RepaintPacer(QObject* parent);
    void add(QWidget* widget, const QRect* area);
    void openFrame();
    void onWaitOver();
    bool frameStillOpen() const;

    struct Pending {
        QPointer<QWidget> widget;
        QRegion area;
        bool whole = false;
    };

    std::vector<Pending> pending_;
    QTimer timer_;
    QElapsedTimer sinceFrame_; // the pace: when the last frame counts as sent
    QElapsedTimer firstWaiting_; // when the oldest waiting request came
    QElapsedTimer sinceOpened_; // when the open frame was handed to Qt
    bool frameOpen_ = false;
};
