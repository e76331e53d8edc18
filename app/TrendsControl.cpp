#include "app/TrendsControl.h"

#include "app/BoardSession.h"
#include "app/MeasurementsControl.h"
#include "app/RecordingControl.h"
#include "app/TrendsReview.h"
#include "ui/Form1.h"
#include "ui/TrendsWindow.h"

#include <QDir>
#include <QInputDialog>
#include <QShortcut>

TrendsControl::TrendsControl(Form1& view, BoardSession* session, QObject* parent)
    : QObject(parent)
    , view_(view)
    , session_(session)
{
    connect(&view_, &Form1::trendsRequested, this, &TrendsControl::showWindow);
    connect(&view_, &Form1::reviewRequested, this, [this](const QString& capture) {
        if (const QString error = openReview(capture); !error.isEmpty())
            view_.showFileMessage(tr("Recording not opened: %1").arg(error));
    });
    if (session_) {
        session_->addReadingConsumer(history_);
        connect(&session_->recording(), &RecordingControl::replayStarted, this, &TrendsControl::startAfresh);
    }
    // M in the main window; the Trends window has its own.
    auto* marker = new QShortcut(QKeySequence(Qt::Key_M), &view_);
    marker->setObjectName(QStringLiteral("addMarkerShortcut"));
    connect(marker, &QShortcut::activated, this, &TrendsControl::askMarker);
}

TrendsControl::~TrendsControl()
{
    if (session_)
        session_->removeReadingConsumer(history_);
    // The window reads the history: it goes first.
    delete window_;
}

void TrendsControl::addMarker(const QString& text)
{
    if (session_)
        session_->pipeline().markerSet(text, session_->nowMs());
    else
        history_.markerSet(text, history_.lastMs());
    if (window_)
        window_->refresh();
}

void TrendsControl::askMarker()
{
    QWidget* parent = window_ && window_->isActiveWindow() ? static_cast<QWidget*>(window_) : &view_;
    bool ok = false;
    const QString text = QInputDialog::getText(parent, tr("Add Marker"), tr("Marker text (optional):"),
                                               QLineEdit::Normal, QString(), &ok);
    if (ok)
        addMarker(text.trimmed());
}

void TrendsControl::showWindow()
{
    if (!window_) {
        // A top-level window of its own (no parent), so the main window's
        // fixed layout and its place are untouched; it goes with the control.
        window_ = new TrendsWindow(history_);
        window_->setWindowIcon(view_.windowIcon());
        connect(window_, &TrendsWindow::markerRequested, this, &TrendsControl::askMarker);
        attachMeasurementsPanel(*window_, history_);
    }
    window_->show();
    window_->raise();
    window_->activateWindow();
}

TrendsWindow* TrendsControl::window() const
{
    return window_;
}

QString TrendsControl::openReview(const QString& capturePath)
{
    auto* review = new TrendsReview(this);
    if (const QString error = review->open(capturePath); !error.isEmpty()) {
        delete review;
        return error;
    }
    connect(review, &TrendsReview::closed, review, &QObject::deleteLater);
    review->show();
    review->window()->setWindowIcon(view_.windowIcon());
    view_.showFileMessage(review->problem().isEmpty() ? tr("Reviewing %1").arg(QDir::toNativeSeparators(capturePath))
                                                      : review->problem());
    return {};
}

QList<TrendsReview*> TrendsControl::reviews() const
{
    return findChildren<TrendsReview*>(Qt::FindDirectChildrenOnly);
}

void TrendsControl::startAfresh()
{
    history_.clear();
    if (window_) {
        window_->follow();
        window_->refresh();
    }
}
