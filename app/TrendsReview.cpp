/*
 * Reads a recorded capture into its own ReadingHistory and shows it in a TrendsWindow, with a
 * ReviewTools panel for editing markers and the board identity. open() must run before show(): it
 * fills history_, turns the capture's own markers into captured_, and loads the side record's
 * marker list over them. Every marker edit goes through change(), which rewrites the side record
 * in one step and then rebuilds the history's markers from the result. recordIds_ links each
 * marker id in the history to that marker's id in the record. The window reads history_, so it is
 * deleted before the history.
 */
#include "app/TrendsReview.h"

#include "app/MeasurementsControl.h"
#include "record/CaptureRecordFile.h"
#include "ui/ReviewTools.h"
#include "ui/TrendTimeText.h"
#include "ui/TrendsWindow.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

// The caption gives the time since the first reading, then the text. For example, a marker 90000
// ms after firstMs() with text "valve" gives elapsedText(90000), two spaces, then "valve". With no
// text, only the time is shown.
QString markerCaption(const ReadingHistory& history, const ReadingHistory::Marker& marker)
{
    const QString at = elapsedText(marker.timeMs - history.firstMs());
    return marker.text.isEmpty() ? at : QStringLiteral("%1  %2").arg(at, marker.text);
}

} // namespace

TrendsReview::TrendsReview(QObject* parent)
    : QObject(parent)
{
}

TrendsReview::~TrendsReview()
{
    // The window reads the history: it goes first.
    delete window_;
}

QString TrendsReview::open(const QString& capturePath)
{
    capture_ = capturePath;
    // Clearing first keeps a second open() from adding to readings that are already loaded.
    history_.clear();
    const CaptureReviewResult result = reviewCapture(capturePath, history_);
    if (!result.error.isEmpty())
        return result.error;
    // Damage partway through is not a failure: the readings before it stay and the review still
    // opens.
    if (result.stoppedAt)
        problem_ = tr("The capture is damaged at byte %1: %2; what came before it is shown.")
                       .arg(result.stoppedAt->offset)
                       .arg(result.stoppedAt->reason);

    // The markers stored in the capture itself become captured_. The record's edits are applied to
    // that list, so the capture file is never changed.
    std::vector<std::pair<std::int64_t, QString>> recorded;
    for (const ReadingHistory::Marker& marker : history_.markers())
        recorded.emplace_back(marker.timeMs, marker.text);
    captured_ = capturedMarkers(recorded);
    const CaptureRecordRead record = readCaptureRecord(capturePath);
    if (!record.error.isEmpty())
        problem_ = tr("The record beside the capture was not read: %1").arg(record.error);
    // A failed record read still opens the review, showing only the capture's markers.
    showMarkers(record.record ? record.record->markersOr(captured_) : captured_);
    return {};
}

void TrendsReview::show()
{
    // The window is made only once. WA_DeleteOnClose destroys it on close and the QPointer then
    // reads null, so the next show() makes a new one.
    if (!window_) {
        window_ = new TrendsWindow(history_);
        window_->setAttribute(Qt::WA_DeleteOnClose);
        window_->setObjectName(QStringLiteral("trendsReview"));
        window_->setWindowTitle(tr("Review of %1").arg(QFileInfo(capture_).fileName()));
        window_->setFinishedRun();
        connect(window_, &TrendsWindow::markerRequested, this, [this] { askMarker(markerTime()); });
        connect(window_, &TrendsWindow::markerAtRequested, this, &TrendsReview::askMarker);
        connect(window_, &TrendsWindow::cursorTimeChanged, this, [this](std::optional<std::int64_t> t) {
            // A time is kept only when one is given, so moving off the plots leaves the last
            // cursor time as the place for M.
            if (t)
                cursorMs_ = t;
        });
        connect(window_, &QObject::destroyed, this, &TrendsReview::closed);

        tools_ = new ReviewTools(
            *window_,
            [this] {
                // The list is rebuilt on each call, so the tools always see the markers the
                // history holds now.
                std::vector<ReviewTools::Marker> markers;
                for (const ReadingHistory::Marker& marker : history_.markers())
                    markers.push_back({marker.id, markerCaption(history_, marker), marker.text, marker.timeMs});
                return markers;
            },
            history_.firstMs());
        connect(tools_, &ReviewTools::renameRequested, this, &TrendsReview::renameMarker);
        connect(tools_, &ReviewTools::moveRequested, this,
                [this](int id, std::int64_t timeMs, const QString& text) { moveMarker(id, timeMs, text); });
        connect(tools_, &ReviewTools::removeRequested, this, &TrendsReview::removeMarker);
        connect(tools_, &ReviewTools::boardIdentityRequested, this, &TrendsReview::askBoardIdentity);
        attachMeasurementsPanel(*window_, history_, {{}, capture_});
        if (!problem_.isEmpty())
            tools_->showMessage(problem_);
    }
    window_->show();
    window_->fitAll();
    window_->raise();
    window_->activateWindow();
}

std::int64_t TrendsReview::markerTime() const
{
    // If there is no cursor time, the middle of the visible range is used. For example, a view
    // from 1000 to 5000 ms gives 3000. Before any window exists, the first reading's time is used.
    if (cursorMs_)
        return *cursorMs_;
    if (window_) {
        const TimeRange shown = window_->view().range(history_.firstMs(), history_.lastMs());
        return shown.fromMs + shown.width() / 2;
    }
    return history_.firstMs();
}

QString TrendsReview::addMarker(const QString& text, std::int64_t timeMs)
{
    RecordMarker marker{CaptureRecord::newId(), timeMs, text};
    return change([this, &marker](CaptureRecord& record) {
        record.addMarker(captured_, marker);
        return true;
    });
}

QString TrendsReview::renameMarker(int id, const QString& text)
{
    // recordIds_ is filled only by showMarkers(), so an id from a stale list is refused here
    // before the record is touched.
    const auto known = recordIds_.find(id);
    if (known == recordIds_.end())
        return tr("there is no such marker");
    const QString recordId = known->second;
    return change([this, &recordId, &text](CaptureRecord& record) {
        return record.renameMarker(captured_, recordId, text);
    });
}

QString TrendsReview::removeMarker(int id)
{
    const auto known = recordIds_.find(id);
    if (known == recordIds_.end())
        return tr("there is no such marker");
    const QString recordId = known->second;
    return change([this, &recordId](CaptureRecord& record) { return record.removeMarker(captured_, recordId); });
}

QString TrendsReview::change(const std::function<bool(CaptureRecord&)>& edit)
{
    // found stays true if the record is never edited, so the removed-marker message appears only
    // when the edit itself reports the marker missing.
    bool found = true;
    const CaptureRecordChange result
        = changeCaptureRecord(capture_, [&edit, &found](CaptureRecord& record) { found = edit(record); });
    QString error = result.error;
    if (error.isEmpty()) {
        // What the record holds now, another review's changes too.
        showMarkers(result.record.markersOr(captured_));
        // The record can be written successfully even when the marker is missing, for example
        // after another window deleted it. The list has still been refreshed, so this case is
        // reported as a separate message.
        if (!found)
            error = tr("the marker was removed in another window");
    }
    changed(error);
    return error;
}

QString TrendsReview::setBoardIdentity(const BoardIdentity& board)
{
    const CaptureRecordChange result
        = changeCaptureRecord(capture_, [&board](CaptureRecord& record) { record.board = board; });
    if (tools_)
        tools_->showMessage(result.error.isEmpty()
                                              ? tr("Board identity saved to %1")
                                                    .arg(QDir::toNativeSeparators(recordPathFor(capture_)))
                                              : tr("Board identity not saved: %1").arg(result.error));
    return result.error;
}

void TrendsReview::askBoardIdentity()
{
    // The record is read again so the dialog starts from the identity saved now. A failed read
    // starts it empty.
    const CaptureRecordRead read = readCaptureRecord(capture_);
    BoardIdentity board = read.record ? read.record->board : BoardIdentity{};
    if (!tools_)
        return;
    const auto fields = tools_->askBoardIdentity({board.serialNumber, board.firmwareRevision, board.hardwareRevision});
    if (!fields)
        return;
    // The three fields come back in the same order they were passed: serial number, firmware
    // revision, hardware revision.
    board.serialNumber = (*fields)[0];
    board.firmwareRevision = (*fields)[1];
    board.hardwareRevision = (*fields)[2];
    setBoardIdentity(board);
}

void TrendsReview::showMarkers(const std::vector<RecordMarker>& markers)
{
    // The ids are gathered first so that no marker is removed from the list while it is being
    // walked.
    std::vector<int> shown;
    for (const ReadingHistory::Marker& marker : history_.markers())
        shown.push_back(marker.id);
    for (int id : shown)
        history_.removeMarker(id);
    recordIds_.clear();
    for (const RecordMarker& marker : markers)
        recordIds_[history_.addMarker(marker.text, marker.timeMs)] = marker.id;
}

void TrendsReview::changed(const QString& error)
{
    // After the window closes, edits are still saved but nothing is shown.
    if (!window_)
        return;
    window_->refresh();
    if (tools_)
        tools_->showMessage(
        error.isEmpty() ? tr("Markers saved to %1").arg(QDir::toNativeSeparators(recordPathFor(capture_)))
                        : tr("Markers not saved: %1").arg(error));
}

QString TrendsReview::moveMarker(int id, std::int64_t timeMs, const std::optional<QString>& text)
{
    const auto known = recordIds_.find(id);
    if (known == recordIds_.end())
        return tr("there is no such marker");
    const QString recordId = known->second;
    return change([this, &recordId, &text, timeMs](CaptureRecord& record) {
        // The marker is looked up again in the record as it is now, since another review may have
        // changed it.
        const std::vector<RecordMarker> markers = record.markersOr(captured_);
        const auto it = std::find_if(markers.begin(), markers.end(),
                                     [&recordId](const RecordMarker& m) { return m.id == recordId; });
        if (it == markers.end())
            return false;
        RecordMarker moved = *it;
        moved.timeMs = timeMs;
        if (text)
            moved.text = *text;
        // One edit: another review sees the marker either where it was or
        // where it is now, never twice or not at all.
        record.removeMarker(captured_, recordId);
        record.addMarker(captured_, moved);
        return true;
    });
}

void TrendsReview::askMarker(std::int64_t timeMs)
{
    if (!tools_)
        return;
    // If the dialog is cancelled, nothing is added.
    if (const auto entry = tools_->askNewMarker(timeMs))
        addMarker(entry->text, entry->timeMs);
}

TrendsWindow* TrendsReview::window() const
{
    return window_;
}
