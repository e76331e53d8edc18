/*
 * Builds a review's Markers button and Qualification action on the Trends window's toolbar. The
 * Markers menu is rebuilt from the markers_ callback each time it opens. Each marker's Rename,
 * Move and Delete items turn the operator's answers into signals, and the review applies the
 * changes. The ask methods show dialogs over the window. The object is a child of the window, so
 * it is deleted along with it.
 */
#include "ui/CaptureTrendsTools.h"

#include "ui/MarkerDialog.h"
#include "ui/TrendsWindow.h"

#include <QAction>
#include <QInputDialog>
#include <QMenu>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

CaptureTrendsTools::CaptureTrendsTools(TrendsWindow& window, std::function<std::vector<Marker>()> markers, std::int64_t originMs)
    : QObject(&window)
    , window_(&window)
    , markers_(std::move(markers))
    , originMs_(originMs)
{
    // window_ is a QPointer, so it becomes null if the window goes away; showMessage checks it.
    QToolBar* bar = window.toolBar();
    markersMenu_ = new QMenu(tr("Markers"), &window);
    markersMenu_->setObjectName(QStringLiteral("reviewMarkers"));
    // The menu is filled on aboutToShow, so it lists the markers as they stand when opened, not
    // when the window was built.
    connect(markersMenu_, &QMenu::aboutToShow, this, &CaptureTrendsTools::fillMarkersMenu);
    auto* button = new QToolButton(bar);
    button->setText(tr("Markers"));
    button->setToolTip(tr("Rename or delete a marker; changes are saved beside the capture"));
    button->setMenu(markersMenu_);
    button->setPopupMode(QToolButton::InstantPopup);
    // NoFocus means clicking the button leaves the keyboard focus where it was.
    button->setFocusPolicy(Qt::NoFocus);
    bar->addWidget(button);
    QAction* qualification = bar->addAction(tr("Qualification\u2026"));
    qualification->setObjectName(QStringLiteral("reviewQualification"));
    qualification->setToolTip(tr("The board's identity, the operator, the reference gas and the step "
                                 "response's limits, kept with the capture for its report"));
    connect(qualification, &QAction::triggered, this, &CaptureTrendsTools::qualificationRequested);
}

std::optional<MarkerEntry> CaptureTrendsTools::askNewMarker(std::int64_t atMs) const
{
    // The dialog starts with empty text at atMs; typed times count from originMs_.
    return MarkerDialog::ask(window_, tr("Add Marker"), {QString(), atMs}, originMs_, true);
}

std::optional<QualificationDialog::Entry> CaptureTrendsTools::askQualification(const QualificationDialog::Entry& current) const
{
    return QualificationDialog::ask(window_, current);
}

void CaptureTrendsTools::showMessage(const QString& text) const
{
    if (window_)
        window_->statusBar()->showMessage(text);
}

void CaptureTrendsTools::fillMarkersMenu()
{
    // Entries from the previous opening are removed before the list is built again.
    markersMenu_->clear();
    const std::vector<Marker> markers = markers_();
    if (markers.empty()) {
        // A disabled placeholder keeps an empty list from opening as a blank menu.
        markersMenu_->addAction(tr("No markers"))->setEnabled(false);
        return;
    }
    for (const Marker& marker : markers) {
        QMenu* item = markersMenu_->addMenu(marker.caption);
        // The id, text and time are captured by value, because the markers vector is local and
        // gone once the menu is shown.
        const int id = marker.id;
        const QString oldText = marker.text;
        connect(item->addAction(tr("Rename\u2026")), &QAction::triggered, this, [this, id, oldText] {
            bool ok = false;
            const QString text = QInputDialog::getText(window_, tr("Rename Marker"), tr("Marker text:"),
                                                       QLineEdit::Normal, oldText, &ok);
            // Cancelling emits nothing; on OK, the text is emitted with its surrounding spaces
            // trimmed.
            if (ok)
                emit renameRequested(id, text.trimmed());
        });
        const std::int64_t at = marker.timeMs;
        connect(item->addAction(tr("Move\u2026")), &QAction::triggered, this, [this, id, oldText, at] {
            // Move starts from the marker's current text and time, and emits both, so one dialog
            // can change either.
            if (const auto entry = MarkerDialog::ask(window_, tr("Move Marker"), {oldText, at}, originMs_, true))
                emit moveRequested(id, entry->timeMs, entry->text);
        });
        connect(item->addAction(tr("Delete")), &QAction::triggered, this, [this, id] { emit removeRequested(id); });
    }
}
