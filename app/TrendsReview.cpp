#include "app/TrendsReview.h"

#include "app/CaptureRun.h"
#include "app/MeasurementsControl.h"
#include "app/ReportCommands.h"
#include "record/MarkerSideFile.h"
#include "ui/MarkerDialog.h"
#include "ui/TrendTimeText.h"
#include "ui/TrendsWindow.h"

#include <talvo/Version.h>

#include <QDir>
#include <QFileInfo>
#include <QInputDialog>
#include <QMenu>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

namespace {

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
    history_.clear();
    const CaptureReviewResult result = reviewCapture(capturePath, history_);
    if (!result.error.isEmpty())
        return result.error;
    if (result.stoppedAt)
        problem_ = tr("The capture is damaged at byte %1: %2; what came before it is shown.")
                       .arg(result.stoppedAt->offset)
                       .arg(result.stoppedAt->reason);

    const MarkerSideFileRead side = readMarkerSideFile(capturePath);
    if (!side.error.isEmpty()) {
        problem_ = tr("The markers beside the capture were not read: %1").arg(side.error);
    } else if (side.markers) {
        // The side file holds the whole list as the last review left it.
        std::vector<int> recorded;
        for (const ReadingHistory::Marker& marker : history_.markers())
            recorded.push_back(marker.id);
        for (int id : recorded)
            history_.removeMarker(id);
        for (const SideMarker& marker : *side.markers)
            history_.addMarker(marker.text, marker.timeMs);
    }
    return {};
}

void TrendsReview::show()
{
    if (!window_) {
        window_ = new TrendsWindow(history_);
        window_->setAttribute(Qt::WA_DeleteOnClose);
        window_->setObjectName(QStringLiteral("trendsReview"));
        window_->setWindowTitle(tr("Review of %1").arg(QFileInfo(capture_).fileName()));
        window_->setFinishedRun();
        connect(window_, &TrendsWindow::markerRequested, this, [this] { askMarker(markerTime()); });
        connect(window_, &TrendsWindow::markerAtRequested, this, &TrendsReview::askMarker);
        connect(window_, &TrendsWindow::cursorTimeChanged, this, [this](std::optional<std::int64_t> t) {
            if (t)
                cursorMs_ = t;
        });
        connect(window_, &QObject::destroyed, this, &TrendsReview::closed);

        if (auto* bar = window_->findChild<QToolBar*>()) {
            markersMenu_ = new QMenu(tr("Markers"), window_);
            markersMenu_->setObjectName(QStringLiteral("reviewMarkers"));
            connect(markersMenu_, &QMenu::aboutToShow, this, &TrendsReview::fillMarkersMenu);
            auto* button = new QToolButton(bar);
            button->setText(tr("Markers"));
            button->setToolTip(tr("Rename or delete a marker; changes are saved beside the capture"));
            button->setMenu(markersMenu_);
            button->setPopupMode(QToolButton::InstantPopup);
            button->setFocusPolicy(Qt::NoFocus);
            bar->addWidget(button);
        }
        attachMeasurementsPanel(*window_, history_, {[this] { return reportBase(); }, capture_});
        if (!problem_.isEmpty())
            window_->statusBar()->showMessage(problem_);
    }
    window_->show();
    window_->fitAll();
    window_->raise();
    window_->activateWindow();
}

std::int64_t TrendsReview::markerTime() const
{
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
    history_.addMarker(text, timeMs);
    const QString error = save();
    changed(error);
    return error;
}

QString TrendsReview::renameMarker(int id, const QString& text)
{
    if (!history_.renameMarker(id, text))
        return tr("there is no such marker");
    const QString error = save();
    changed(error);
    return error;
}

QString TrendsReview::removeMarker(int id)
{
    if (!history_.removeMarker(id))
        return tr("there is no such marker");
    const QString error = save();
    changed(error);
    return error;
}

QString TrendsReview::save()
{
    std::vector<SideMarker> markers;
    for (const ReadingHistory::Marker& marker : history_.markers())
        markers.push_back({marker.text, marker.timeMs});
    return writeMarkerSideFile(capture_, markers);
}

void TrendsReview::changed(const QString& error)
{
    if (!window_)
        return;
    window_->refresh();
    window_->statusBar()->showMessage(
        error.isEmpty() ? tr("Markers saved to %1").arg(QDir::toNativeSeparators(markerSideFilePath(capture_)))
                        : tr("Markers not saved: %1").arg(error));
}

QString TrendsReview::moveMarker(int id, std::int64_t timeMs)
{
    const auto& markers = history_.markers();
    const auto it = std::find_if(markers.begin(), markers.end(), [id](const auto& m) { return m.id == id; });
    if (it == markers.end())
        return tr("there is no such marker");
    const QString text = it->text;
    history_.removeMarker(id);
    history_.addMarker(text, timeMs);
    const QString error = save();
    changed(error);
    return error;
}

void TrendsReview::askMarker(std::int64_t timeMs)
{
    if (const auto entry = MarkerDialog::ask(window_, tr("Add Marker"), {QString(), timeMs}, history_.firstMs(), true))
        addMarker(entry->text, entry->timeMs);
}

void TrendsReview::fillMarkersMenu()
{
    markersMenu_->clear();
    if (history_.markers().empty()) {
        markersMenu_->addAction(tr("No markers"))->setEnabled(false);
        return;
    }
    for (const ReadingHistory::Marker& marker : history_.markers()) {
        QMenu* item = markersMenu_->addMenu(markerCaption(history_, marker));
        const int id = marker.id;
        const QString oldText = marker.text;
        connect(item->addAction(tr("Rename\u2026")), &QAction::triggered, this, [this, id, oldText] {
            bool ok = false;
            const QString text = QInputDialog::getText(window_, tr("Rename Marker"), tr("Marker text:"),
                                                       QLineEdit::Normal, oldText, &ok);
            if (ok)
                renameMarker(id, text.trimmed());
        });
        const std::int64_t at = marker.timeMs;
        connect(item->addAction(tr("Move\u2026")), &QAction::triggered, this, [this, id, oldText, at] {
            if (const auto entry
                = MarkerDialog::ask(window_, tr("Move Marker"), {oldText, at}, history_.firstMs(), true)) {
                if (entry->text != oldText)
                    renameMarker(id, entry->text);
                moveMarker(id, entry->timeMs);
            }
        });
        connect(item->addAction(tr("Delete")), &QAction::triggered, this, [this, id] { removeMarker(id); });
    }
}

ReportContent TrendsReview::reportBase() const
{
    // What the capture says of itself (its SHA-256, port, device, times)
    // comes from reading it again; the markers are the review's.
    CaptureRun run;
    ReportContent content;
    if (readCaptureRun(capture_, run).isEmpty()) {
        content = reportContentFor(run, QString::fromLatin1(talvo::kVersion));
    } else {
        content.programVersion = QString::fromLatin1(talvo::kVersion);
        content.captureName = QFileInfo(capture_).fileName();
        content.waveform = reportWaveformOf(history_);
    }
    content.markers = reportMarkersOf(history_);
    return content;
}

TrendsWindow* TrendsReview::window() const
{
    return window_;
}
