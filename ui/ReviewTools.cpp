/*
 * Adds the review toolbar's marker menu and board-identity action to a TrendsWindow, and asks the
 * user for marker and board details. The class does not change markers itself. The menu is rebuilt
 * from the markers_ callback each time it opens, and each rename, move or delete is emitted as a
 * signal with the marker's id.
 */
#include "ui/ReviewTools.h"

#include "ui/MarkerDialog.h"
#include "ui/TrendsWindow.h"

#include <QAction>
#include <QInputDialog>
#include <QMenu>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

ReviewTools::ReviewTools(TrendsWindow& window, std::function<std::vector<Marker>()> markers, std::int64_t originMs)
    : QObject(&window)
    , window_(&window)
    , markers_(std::move(markers))
    , originMs_(originMs)
{
    QToolBar* bar = window.toolBar();
    markersMenu_ = new QMenu(tr("Markers"), &window);
    markersMenu_->setObjectName(QStringLiteral("reviewMarkers"));
    // Filling the menu as it opens lists the markers as they are at that moment, not as they were
    // at construction.
    connect(markersMenu_, &QMenu::aboutToShow, this, &ReviewTools::fillMarkersMenu);
    auto* button = new QToolButton(bar);
    button->setText(tr("Markers"));
    button->setToolTip(tr("Rename or delete a marker; changes are saved beside the capture"));
    button->setMenu(markersMenu_);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setFocusPolicy(Qt::NoFocus);
    bar->addWidget(button);
    QAction* board = bar->addAction(tr("Board\u2026"));
    board->setObjectName(QStringLiteral("reviewBoardIdentity"));
    board->setToolTip(tr("The board's serial number and revisions, kept with the capture for its report"));
    connect(board, &QAction::triggered, this, &ReviewTools::boardIdentityRequested);
}

std::optional<MarkerEntry> ReviewTools::askNewMarker(std::int64_t atMs) const
{
    // A new marker starts with empty text at the given time.
    return MarkerDialog::ask(window_, tr("Add Marker"), {QString(), atMs}, originMs_, true);
}

std::optional<ReviewTools::BoardFields> ReviewTools::askBoardIdentity(const BoardFields& current) const
{
    const QString labels[] = {tr("Serial number:"), tr("Firmware revision:"), tr("Hardware revision:")};
    BoardFields fields = current;
    // One dialog per field, in the order of the labels. Cancelling any of them returns nothing and
    // discards earlier answers.
    for (std::size_t i = 0; i < fields.size(); ++i) {
        bool ok = false;
        const QString text
            = QInputDialog::getText(window_, tr("Board Identity"), labels[i], QLineEdit::Normal, fields[i], &ok);
        if (!ok)
            return std::nullopt;
        fields[i] = text.trimmed();
    }
    return fields;
}

void ReviewTools::showMessage(const QString& text) const
{
    if (window_)
        window_->statusBar()->showMessage(text);
}

void ReviewTools::fillMarkersMenu()
{
    // Clearing first drops the previous opening's items and their connections.
    markersMenu_->clear();
    const std::vector<Marker> markers = markers_();
    if (markers.empty()) {
        markersMenu_->addAction(tr("No markers"))->setEnabled(false);
        return;
    }
    for (const Marker& marker : markers) {
        QMenu* item = markersMenu_->addMenu(marker.caption);
        const int id = marker.id;
        // The id and old text are captured by value, so each action acts on the marker as listed
        // when the menu was filled.
        const QString oldText = marker.text;
        connect(item->addAction(tr("Rename\u2026")), &QAction::triggered, this, [this, id, oldText] {
            bool ok = false;
            const QString text = QInputDialog::getText(window_, tr("Rename Marker"), tr("Marker text:"),
                                                       QLineEdit::Normal, oldText, &ok);
            if (ok)
                emit renameRequested(id, text.trimmed());
        });
        const std::int64_t at = marker.timeMs;
        connect(item->addAction(tr("Move\u2026")), &QAction::triggered, this, [this, id, oldText, at] {
            // The Move dialog is seeded with the marker's current text and time. A cancelled
            // dialog emits nothing.
            if (const auto entry = MarkerDialog::ask(window_, tr("Move Marker"), {oldText, at}, originMs_, true))
                emit moveRequested(id, entry->timeMs, entry->text);
        });
        connect(item->addAction(tr("Delete")), &QAction::triggered, this, [this, id] { emit removeRequested(id); });
    }
}
