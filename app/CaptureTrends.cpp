/*
 * Opens one capture for review: the whole capture goes into a ReadingHistory that a Trends window
 * and its tool panel read. The history's markers are always rebuilt from a marker list, either one
 * read at open or the one changeCaptureRecord returns after an edit. recordIds_ maps each history
 * marker id to its record id for rename, move and remove. Every marker or qualification edit runs
 * against the record as it is at that moment, and the result is then told through the tool panel's
 * message line. open must come before show, which builds the window once and reuses it until the
 * window is destroyed.
 */
#include "app/CaptureTrends.h"

#include "analysis/ElapsedText.h"
#include "app/MeasurementsControl.h"
#include "record/CaptureRecordFile.h"
#include "ui/CaptureTrendsTools.h"
#include "ui/QualificationDialog.h"
#include "ui/TrendsWindow.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace {

QString markerCaption(const ReadingHistory& history, const ReadingHistory::Marker& marker)
{
    // The time is shown relative to the first reading, with the text after two spaces when there
    // is one.
    const QString at = elapsedText(marker.timeMs - history.firstMs());
    return marker.text.isEmpty() ? at : QStringLiteral("%1  %2").arg(at, marker.text);
}

std::optional<int> toMs(const std::optional<double>& seconds)
{
    // Rounds to the nearest millisecond, halves away from zero: 1.2345 s gives 1235 ms. An empty
    // limit stays empty.
    return seconds ? std::optional<int>(static_cast<int>(std::lround(*seconds * 1000))) : std::nullopt;
}

std::optional<double> toSeconds(const std::optional<int>& ms)
{
    // 1235 ms gives 1.235 s, so a limit that passes through the dialog loses anything finer than a
    // millisecond.
    return ms ? std::optional<double>(*ms / 1000.0) : std::nullopt;
}

// Turns the stored qualification into the dialog's fields, with the step limits turned from
// seconds into whole milliseconds.
QualificationDialog::Entry entryOf(const Qualification& q)
{
    return {q.board.serialNumber,
            q.board.firmwareRevision,
            q.board.hardwareRevision,
            q.operatorName,
            q.referenceGas.concentration,
            q.referenceGas.certificate,
            toMs(q.stepTolerance.maxRiseS),
            toMs(q.stepTolerance.maxFallS),
            toMs(q.stepTolerance.maxDelayS),
            toMs(q.stepTolerance.maxTotalS)};
}

// The reverse of entryOf, with the field order of the Qualification aggregate: board, operator,
// gas, then the limits in seconds.
Qualification qualificationOf(const QualificationDialog::Entry& e)
{
    return {{e.serialNumber, e.firmwareRevision, e.hardwareRevision},
            e.operatorName,
            {e.gasConcentration, e.gasCertificate},
            {toSeconds(e.maxRiseMs), toSeconds(e.maxFallMs), toSeconds(e.maxDelayMs), toSeconds(e.maxTotalMs)}};
}

} // namespace

CaptureTrends::CaptureTrends(QObject* parent)
    : QObject(parent)
{
}

// window_ is a QPointer, which is null once the window has closed itself (WA_DeleteOnClose), so
// this deletes only a window still open.
CaptureTrends::~CaptureTrends()
{
    // The window reads the history: it goes first.
    delete window_;
}

QString CaptureTrends::open(const QString& capturePath)
{
    capture_ = capturePath;
    history_.clear();
    // The history was cleared first, so a capture reopened into this object does not add to an
    // earlier one's readings.
    const WholeCaptureResult result = readWholeCapture(capturePath, history_);
    if (!result.error.isEmpty())
        return result.error;
    problem_.clear();
    damage_.clear();
    if (result.stoppedAt) {
        // What is shown and what is not, in the window's own times (from
        // the first reading).
        const std::int64_t shownMs = history_.lastMs() - history_.firstMs();
        damage_ = tr("Damaged capture: shown only up to %1; from byte %2 of %3 on it is not read.")
                      .arg(elapsedText(shownMs))
                      .arg(result.stoppedAt->offset)
                      .arg(QFileInfo(capturePath).size());
        problem_ = tr("The capture is damaged at byte %1 of %2: %3. What comes before the damage is shown "
                      "(0:00:00.000 to %4); nothing after it.")
                       .arg(result.stoppedAt->offset)
                       .arg(QFileInfo(capturePath).size())
                       .arg(result.stoppedAt->reason, elapsedText(shownMs));
    }

    std::vector<std::pair<std::int64_t, QString>> recorded;
    for (const ReadingHistory::Marker& marker : history_.markers())
        recorded.emplace_back(marker.timeMs, marker.text);
    // The capture's own markers, with the ids they are known by in the record.
    captured_ = capturedMarkers(recorded);
    const CaptureRecordRead record = readCaptureRecord(capturePath);
    if (!record.error.isEmpty()) {
        const QString notRead = tr("The record beside the capture was not read: %1").arg(record.error);
        // A record that cannot be read does not stop the review. Its error follows any damage
        // text, separated by a space.
        problem_ = problem_.isEmpty() ? notRead : problem_ + QLatin1Char(' ') + notRead;
    }
    // Without a record, only the capture's own markers are shown.
    showMarkers(record.record ? record.record->markersOr(captured_) : captured_);
    return {};
}

void CaptureTrends::show()
{
    if (!window_) {
        window_ = new TrendsWindow(history_);
        // With the window deleting itself on close, window_ returns to null, and the next show
        // builds a fresh window.
        window_->setAttribute(Qt::WA_DeleteOnClose);
        window_->setObjectName(QStringLiteral("trendsReview"));
        window_->setWindowTitle(tr("Review of %1").arg(QFileInfo(capture_).fileName()));
        window_->setFinishedRun();
        connect(window_, &TrendsWindow::markerRequested, this, [this] { askMarker(markerTime()); });
        connect(window_, &TrendsWindow::markerAtRequested, this, &CaptureTrends::askMarker);
        // Only non-empty times are kept, so leaving the plots keeps the crosshair's last time for
        // markerTime.
        connect(window_, &TrendsWindow::cursorTimeChanged, this, [this](std::optional<std::int64_t> t) {
            if (t)
                cursorMs_ = t;
        });
        connect(window_, &QObject::destroyed, this, &CaptureTrends::closed);

        tools_ = new CaptureTrendsTools(
            *window_,
            [this] {
                std::vector<CaptureTrendsTools::Marker> markers;
                for (const ReadingHistory::Marker& marker : history_.markers())
                    markers.push_back({marker.id, markerCaption(history_, marker), marker.text, marker.timeMs});
                return markers;
            },
            history_.firstMs());
        connect(tools_, &CaptureTrendsTools::renameRequested, this, &CaptureTrends::renameMarker);
        connect(tools_, &CaptureTrendsTools::moveRequested, this,
                [this](int id, std::int64_t timeMs, const QString& text) { moveMarker(id, timeMs, text); });
        connect(tools_, &CaptureTrendsTools::removeRequested, this, &CaptureTrends::removeMarker);
        connect(tools_, &CaptureTrendsTools::qualificationRequested, this, &CaptureTrends::askQualification);
        attachMeasurementsPanel(*window_, history_, {{}, capture_});
        // The notice is set only for damage, while the message also covers an unread record.
        if (!damage_.isEmpty())
            window_->setNotice(damage_, problem_);
        if (!problem_.isEmpty())
            tools_->showMessage(problem_);
    }
    window_->show();
    window_->fitAll();
    window_->raise();
    window_->activateWindow();
}

std::int64_t CaptureTrends::markerTime() const
{
    if (cursorMs_)
        return *cursorMs_;
    if (window_) {
        const TimeRange shown = window_->view().range(history_.firstMs(), history_.lastMs());
        // The middle of the visible range: with fromMs 10000 and width 4000, this gives 12000.
        return shown.fromMs + shown.width() / 2;
    }
    // There is no window yet: this falls back to the first reading's time.
    return history_.firstMs();
}

QString CaptureTrends::addMarker(const QString& text, std::int64_t timeMs)
{
    // A new record id is made for each marker added, so two markers with the same text and time
    // still stay apart.
    RecordMarker marker{CaptureRecord::newId(), timeMs, text};
    return change([this, &marker](CaptureRecord& record) {
        record.addMarker(captured_, marker);
        return true;
    });
}

QString CaptureTrends::renameMarker(int id, const QString& text)
{
    const auto known = recordIds_.find(id);
    // The id is the history's, so it is valid only until the next showMarkers renumbers the
    // markers.
    if (known == recordIds_.end())
        return tr("there is no such marker");
    const QString recordId = known->second;
    return change([this, &recordId, &text](CaptureRecord& record) {
        return record.renameMarker(captured_, recordId, text);
    });
}

QString CaptureTrends::removeMarker(int id)
{
    const auto known = recordIds_.find(id);
    if (known == recordIds_.end())
        return tr("there is no such marker");
    const QString recordId = known->second;
    return change([this, &recordId](CaptureRecord& record) { return record.removeMarker(captured_, recordId); });
}

QString CaptureTrends::change(const std::function<bool(CaptureRecord&)>& edit)
{
    // Starts at true, so an edit that never runs, because the record could not be changed, does
    // not report a missing marker.
    bool found = true;
    const CaptureRecordChange result
        = changeCaptureRecord(capture_, [&edit, &found](CaptureRecord& record) { found = edit(record); });
    QString error = result.error;
    if (error.isEmpty()) {
        // What the record holds now, another review's changes too.
        showMarkers(result.record.markersOr(captured_));
        if (!found)
            error = tr("the marker was removed in another window");
    }
    // Sends the saved or not-saved message even when the marker was not found. That case carries
    // its own error.
    changed(error);
    return error;
}

QString CaptureTrends::setBoardIdentity(const BoardIdentity& board)
{
    const CaptureRecordChange result
        = changeCaptureRecord(capture_, [&board](CaptureRecord& record) { record.board = board; });
    qualificationSaved(result.error);
    return result.error;
}

QString CaptureTrends::changeQualification(const Qualification& before, const Qualification& after)
{
    const CaptureRecordChange result = changeCaptureRecord(
        capture_, [&before, &after](CaptureRecord& record) { record.changeQualification(before, after); });
    qualificationSaved(result.error);
    return result.error;
}

void CaptureTrends::qualificationSaved(const QString& error)
{
    if (tools_)
        tools_->showMessage(
            error.isEmpty()
                ? tr("Qualification saved to %1").arg(QDir::toNativeSeparators(recordPathFor(capture_)))
                : tr("Qualification not saved: %1").arg(error));
}

void CaptureTrends::askQualification()
{
    const CaptureRecordRead read = readCaptureRecord(capture_);
    // A record that cannot be read is reported before the dialog opens, so the operator never
    // fills in fields that cannot be kept.
    if (!read.error.isEmpty()) {
        // Never written over: the operator would enter it all for nothing.
        qualificationSaved(read.error);
        return;
    }
    // With no record yet, the dialog opens on an empty qualification. Passing before and after
    // lets the record change only the fields the operator edited.
    const Qualification before = read.record ? read.record->qualification() : Qualification{};
    if (const auto entered = tools_ ? tools_->askQualification(entryOf(before)) : std::nullopt)
        changeQualification(before, qualificationOf(*entered));
}

void CaptureTrends::showMarkers(const std::vector<RecordMarker>& markers)
{
    // The history's marker ids are new after every rebuild, so the map is rebuilt with them.
    history_.removeAllMarkers();
    recordIds_.clear();
    for (const RecordMarker& marker : markers)
        recordIds_[history_.addMarker(marker.text, marker.timeMs)] = marker.id;
}

void CaptureTrends::changed(const QString& error)
{
    // A change made with no window open is not shown anywhere, since the tools go with the window.
    if (!window_)
        return;
    window_->refresh();
    if (tools_)
        tools_->showMessage(
        error.isEmpty() ? tr("Markers saved to %1").arg(QDir::toNativeSeparators(recordPathFor(capture_)))
                        : tr("Markers not saved: %1").arg(error));
}

QString CaptureTrends::moveMarker(int id, std::int64_t timeMs, const std::optional<QString>& text)
{
    const auto known = recordIds_.find(id);
    if (known == recordIds_.end())
        return tr("there is no such marker");
    const QString recordId = known->second;
    return change([this, &recordId, &text, timeMs](CaptureRecord& record) {
        // Looks the marker up in the record as it is now. If another review removed it, false
        // reports that.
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

void CaptureTrends::askMarker(std::int64_t timeMs)
{
    if (!tools_)
        return;
    // An addMarker made here reports its outcome through change; its return value is not needed.
    if (const auto entry = tools_->askNewMarker(timeMs))
        addMarker(entry->text, entry->timeMs);
}

TrendsWindow* CaptureTrends::window() const
{
    return window_;
}
