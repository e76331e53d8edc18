#include "app/TrendsControl.h"

#include "analysis/ReadoutsAtTime.h"
#include "app/BoardSession.h"
#include "app/MeasurementsControl.h"
#include "app/RecordingControl.h"
#include "app/TrendsReview.h"
#include "link/PortMap.h"
#include "record/Recorder.h"
#include "ui/Form1.h"
#include "ui/MarkerDialog.h"
#include "ui/MeasurementsPanel.h"
#include "ui/TrendTimeText.h"
#include "ui/TrendsWindow.h"

#include <talvo/Version.h>

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QShortcut>

TrendsControl::TrendsControl(Form1& view, BoardSession* session, QObject* parent)
    : QObject(parent)
    , view_(view)
    , session_(session)
{
    connect(&view_, &Form1::trendsRequested, this, &TrendsControl::showWindow);
    connect(&view_, &Form1::reportRequested, this, [this](const QString& path) {
        if (const QString why = saveReport(path); !why.isEmpty())
            QMessageBox::warning(&view_, tr("Save Report"), why);
        else
            view_.showFileMessage(tr("Report saved to %1").arg(QDir::toNativeSeparators(path)));
    });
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
    // The main window outlives the reviews: it shows the live values again.
    if (shownReview_)
        view_.showLiveReadouts();
    // The window reads the history: it goes first.
    delete window_;
}

std::int64_t TrendsControl::markerNowMs() const
{
    // A replay's readings carry the capture's times, not the session's.
    if (session_ && !session_->recording().isReplaying())
        return session_->nowMs();
    return history_.lastMs();
}

void TrendsControl::addMarker(const QString& text)
{
    addMarkerAt(text, markerNowMs());
}

void TrendsControl::addMarkerAt(const QString& text, std::int64_t timeMs)
{
    if (session_)
        session_->pipeline().markerSet(text, timeMs);
    else
        history_.markerSet(text, timeMs);
    if (window_)
        window_->refresh();
}

void TrendsControl::askMarker()
{
    // The moment M was pressed, whatever time the text takes to type.
    const std::int64_t at = markerNowMs();
    QWidget* parent = window_ && window_->isActiveWindow() ? static_cast<QWidget*>(window_) : &view_;
    if (const auto entry = MarkerDialog::ask(parent, tr("Add Marker"), {QString(), at}, history_.firstMs(), false))
        addMarkerAt(entry->text, entry->timeMs);
}

void TrendsControl::makeWindow()
{
    // A top-level window of its own (no parent), so the main window's fixed
    // layout and its place are untouched; it goes with the control.
    window_ = new TrendsWindow(history_);
    window_->setWindowIcon(view_.windowIcon());
    connect(window_, &TrendsWindow::markerRequested, this, &TrendsControl::askMarker);
    panel_ = attachMeasurementsPanel(*window_, history_, {[this] { return liveReportBase(); }, QString()});
}

void TrendsControl::showWindow()
{
    if (!window_)
        makeWindow();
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
    connect(review, &TrendsReview::closed, this, [this, review] { showReviewAt(review, std::nullopt); });
    review->show();
    connect(review->window(), &TrendsWindow::cursorTimeChanged, this,
            [this, review](std::optional<std::int64_t> timeMs) { showReviewAt(review, timeMs); });
    review->window()->setWindowIcon(view_.windowIcon());
    view_.showFileMessage(review->problem().isEmpty() ? tr("Reviewing %1").arg(QDir::toNativeSeparators(capturePath))
                                                      : review->problem());
    return {};
}

void TrendsControl::showReviewAt(TrendsReview* review, std::optional<std::int64_t> timeMs)
{
    if (!timeMs) {
        // Another review's cursor may have taken the readouts since.
        if (shownReview_ == review) {
            shownReview_ = nullptr;
            view_.showLiveReadouts();
        }
        return;
    }
    shownReview_ = review;
    const ReadingHistory& history = review->history();
    view_.showReadoutsAt(
        readoutsAt(history, *timeMs),
        tr("Review of %1 at %2: the readouts show its values there")
            .arg(QFileInfo(review->capturePath()).fileName(), elapsedText(*timeMs - history.firstMs())));
}

QList<TrendsReview*> TrendsControl::reviews() const
{
    return findChildren<TrendsReview*>(Qt::FindDirectChildrenOnly);
}

ReportContent TrendsControl::liveReportBase() const
{
    ReportContent content;
    content.programVersion = QString::fromLatin1(talvo::kVersion);
    content.captureName = tr("(this session, not recorded)");
    if (session_) {
        const RecordingControl& recording = session_->recording();
        if (recording.isReplaying())
            content.captureName = recording.chartSource();
        else if (!recording.recordingBase().isEmpty())
            content.captureName
                = tr("%1 (being recorded)").arg(QFileInfo(Recorder::capturePath(recording.recordingBase())).fileName());
        if (const auto port = session_->portInUse()) {
            content.port = port->comPort > 0 ? portCaption(port->comPort) : QString();
            content.device = QDir::toNativeSeparators(port->device);
        }
        // The history's times are on the session's clock.
        const QDateTime clockStart = QDateTime::currentDateTime().addMSecs(-session_->nowMs());
        if (!history_.isEmpty()) {
            content.start = clockStart.addMSecs(history_.firstMs());
            content.end = clockStart.addMSecs(history_.lastMs());
        }
    }
    content.markers = reportMarkersOf(history_);
    content.waveform = reportWaveformOf(history_);
    return content;
}

QString TrendsControl::saveReport(const QString& path)
{
    // The measurements are the Trends window's: made with the window, even
    // unseen, so a report of a session never measured still has its plot.
    if (!window_)
        makeWindow();
    return savePanelReport(*panel_, liveReportBase(), path);
}

void TrendsControl::startAfresh()
{
    history_.clear();
    if (window_) {
        window_->follow();
        window_->refresh();
    }
}
