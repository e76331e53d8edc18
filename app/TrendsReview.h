#pragma once
// One capture under review: read whole, at once, into a history of its own
// and shown in a Trends window of its own, beside the live one and without
// touching the port. Markers are set at the cursor's time (M, the toolbar,
// or the plots' menu) or at a time typed exactly, and renamed, moved and
// deleted from the window's Markers list; every
// change is saved beside the capture (MarkerSideFile.h), never into it, and
// a review opened again shows the changed list. Its Measurements panel keeps
// the measurements and notes beside the capture too (SavedReview.h).

#include "analysis/ReadingHistory.h"
#include "record/CaptureReview.h"
#include "ui/ReportPdf.h"

#include <QObject>
#include <QPointer>

#include <optional>

class QMenu;
class TrendsWindow;

class TrendsReview : public QObject {
    Q_OBJECT
public:
    explicit TrendsReview(QObject* parent = nullptr);
    ~TrendsReview() override;

    // Reads the capture and its side file; returns why it cannot, or an
    // empty text. Damage part way leaves what came before it, and
    // problem() says where.
    QString open(const QString& capturePath);
    // Shows the window, the whole recording fitted in.
    void show();

    const ReadingHistory& history() const { return history_; }
    TrendsWindow* window() const;
    QString capturePath() const { return capture_; }
    // Damage that ended the reading early, or a side file that was not read.
    QString problem() const { return problem_; }

    // Marker changes; each is saved to the side file at once. They return
    // why the side file could not be written, or an empty text.
    QString addMarker(const QString& text, std::int64_t timeMs);
    QString renameMarker(int id, const QString& text);
    QString removeMarker(int id);
    // Puts a marker at another time, its text kept.
    QString moveMarker(int id, std::int64_t timeMs);
    // Where M puts a marker: the crosshair's last time, or the middle of
    // what is shown.
    std::int64_t markerTime() const;

    // The report's content apart from the panel's notes and measurements.
    ReportContent reportBase() const;

signals:
    // The window was closed: the review is over.
    void closed();

private:
    QString save();
    void changed(const QString& error);
    // Add Marker: the text and the time, at `timeMs` to begin with.
    void askMarker(std::int64_t timeMs);
    void fillMarkersMenu();

    ReadingHistory history_;
    QPointer<TrendsWindow> window_;
    QMenu* markersMenu_ = nullptr;
    QString capture_;
    QString problem_;
    std::optional<std::int64_t> cursorMs_;
};
