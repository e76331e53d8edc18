#pragma once
// One capture under review: read whole, at once, into a history of its own
// and shown in a Trends window of its own, beside the live one and without
// touching the port. Markers are set at the cursor's time (M, the toolbar,
// or the plots' menu) or at a time typed exactly, and renamed, moved and
// deleted from the window's Markers list; every change is kept in the
// capture's record (record/CaptureRecordFile.h), never in the capture, and a
// review opened again shows the changed list. Each change is an edit of the
// record as it is then, so two reviews of one capture keep each other's
// markers; the window then shows the record's. Its Measurements panel keeps
// the measurements and notes in the record too, and Qualification… the
// board's identity, the operator, the reference gas and the step limits.

#include "analysis/ReadingHistory.h"
#include "record/CaptureRecord.h"
#include "record/WholeCapture.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <map>
#include <optional>
#include <vector>

class CaptureTrendsTools;
class TrendsWindow;

class CaptureTrends : public QObject {
    Q_OBJECT
public:
    explicit CaptureTrends(QObject* parent = nullptr);
    ~CaptureTrends() override;

    // Reads the capture and its record; returns why it cannot, or an
    // empty text. Damage part way leaves what came before it, and
    // problem() says where.
    QString open(const QString& capturePath);
    // Shows the window, the whole recording fitted in.
    void show();

    const ReadingHistory& history() const { return history_; }
    TrendsWindow* window() const;
    QString capturePath() const { return capture_; }
    // Damage that ended the reading early (where, and what is shown), or a
    // record that was not read.
    QString problem() const { return problem_; }
    // The damage in short, as the window's notice says it; empty: none.
    QString damageNotice() const { return damage_; }

    // Marker changes; each is kept in the record at once. They return why
    // the record could not be written, or an empty text; the marker then
    // stays as it was.
    QString addMarker(const QString& text, std::int64_t timeMs);
    QString renameMarker(int id, const QString& text);
    QString removeMarker(int id);
    // Puts a marker at another time, its text kept (or replaced by `text`).
    QString moveMarker(int id, std::int64_t timeMs, const std::optional<QString>& text = std::nullopt);
    // The board's identity as the operator enters it, kept in the record.
    QString setBoardIdentity(const BoardIdentity& board);
    // What the operator changed in Qualification… (from `before`, as the
    // dialog opened, to `after`), kept in the record field by field.
    QString changeQualification(const Qualification& before, const Qualification& after);

    // Where M puts a marker: the crosshair's last time, or the middle of
    // what is shown.
    std::int64_t markerTime() const;

signals:
    // The window was closed: the review is over.
    void closed();

private:
    QString change(const std::function<bool(CaptureRecord&)>& edit);
    void showMarkers(const std::vector<RecordMarker>& markers);
    void changed(const QString& error);
    // Add Marker: the text and the time, at `timeMs` to begin with.
    void askMarker(std::int64_t timeMs);
    void askQualification();
    void qualificationSaved(const QString& error);

    ReadingHistory history_;
    QPointer<TrendsWindow> window_;
    QPointer<CaptureTrendsTools> tools_;
    QString capture_;
    QString problem_;
    QString damage_;
    std::optional<std::int64_t> cursorMs_;
    // The capture's own markers, with the ids the record gives them.
    std::vector<RecordMarker> captured_;
    // The record's id of each marker the history shows, by the history's id.
    std::map<int, QString> recordIds_;
};
