#pragma once
// The trends of one board session: the history of the whole run, kept from
// the start whether or not the window is open, and the Trends window, made
// the first time View > Trends… asks for it. The history reads the
// session's readings as one of its consumers, and markers set in either
// window join the session's pipeline, so a recording keeps them too.

#include "analysis/ReadingHistory.h"
#include "ui/ReportPdf.h"

#include <QObject>
#include <QPointer>

#include <optional>

class BoardSession;
class MainWindowView;
class MeasurementsPanel;
class CaptureTrends;
class TrendsWindow;

class TrendsControl : public QObject {
    Q_OBJECT
public:
    // With a session, the history reads its pipeline from now on and
    // markers go into it; without one (tests) the history is fed directly.
    explicit TrendsControl(MainWindowView& view, BoardSession* session = nullptr, QObject* parent = nullptr);
    ~TrendsControl() override;

    ReadingHistory& history() { return history_; }
    // Sets a marker now, on the clock the readings carry: every reading
    // consumer (the history, a recording and its CSV) gets it.
    void addMarker(const QString& text);
    // Sets a marker at `timeMs` (from markerNowMs()).
    void addMarkerAt(const QString& text, std::int64_t timeMs);
    // The time of "now" on the readings' clock: the session's, or during a
    // replay the capture's, where the replayed readings are.
    std::int64_t markerNowMs() const;
    // Add Marker (M in either window, or the Trends toolbar): asks for the
    // optional short text, then sets the marker.
    void askMarker();
    // Shows the window (making it first if need be) and brings it forward.
    void showWindow();
    // The window, while it exists.
    TrendsWindow* window() const;
    // Opens a capture for review in a Trends window of its own (CaptureTrends.h);
    // returns why it cannot, or an empty text.
    QString openCaptureTrends(const QString& capturePath);
    // The reviews open now, oldest first.
    QList<CaptureTrends*> captureTrends() const;
    // File > Save Report… of the main window: the live session's report
    // with the Trends window's measurements and notes. Returns why not, or
    // an empty text.
    QString saveReport(const QString& path);
    // The main window's intents: File > Save Report… and File > Open
    // Recording…, what came of them told in the window.
    void saveReportAsked(const QString& path);
    void captureTrendsAsked(const QString& capturePath);
    // The live session's report apart from the notes and measurements:
    // what is recorded or replayed, the port and device, the history's
    // start and end, its markers and waveform.
    ReportContent liveReportBase() const;
    // A replay is a run of its own: while it plays, history() holds the
    // replay's readings and markers on the recording's times, and the live
    // run's history waits aside, whole, markers and all; when the replay
    // ends, history() is the live run's again, and it goes on.
    void startReplayRun();
    void backToLiveRun();

private:
    void makeWindow();

    MainWindowView& view_;
    BoardSession* session_ = nullptr;
    ReadingHistory history_;
    // The live run's history while a replay fills history_.
    std::optional<ReadingHistory> liveHistory_;
    QPointer<TrendsWindow> window_;
    QPointer<MeasurementsPanel> panel_;
    // The reviews opened; each goes when its window closes.
    QList<QPointer<CaptureTrends>> captureTrends_;
};
