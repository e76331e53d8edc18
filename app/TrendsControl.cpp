#include "app/TrendsControl.h"

#include "app/BoardSession.h"
#include "app/CaptureReportContent.h"
#include "app/CaptureTrends.h"
#include "app/MeasurementsControl.h"
#include "app/RecordingControl.h"
#include "link/PortMap.h"
#include "record/CaptureRecordFile.h"
#include "record/Recorder.h"
#include "ui/MainWindowView.h"
#include "ui/MarkerDialog.h"
#include "ui/MeasurementsPanel.h"
#include "ui/TrendsWindow.h"

#include <talvo/Version.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

TrendsControl::TrendsControl(MainWindowView& view, BoardSession* session, QObject* parent)
    : QObject(parent)
    , view_(view)
    , session_(session)
{
    if (session_) {
        session_->addReadingConsumer(history_);
        connect(&session_->recording(), &RecordingControl::replayStarted, this, &TrendsControl::startReplayRun);
        connect(&session_->recording(), &RecordingControl::replayStopped, this, &TrendsControl::backToLiveRun);
    }
}

void TrendsControl::saveReportAsked(const QString& path)
{
    if (const QString why = saveReport(path); !why.isEmpty())
        view_.showWarning(tr("Save Report"), why);
    else
        view_.showFileMessage(tr("Report saved to %1").arg(QDir::toNativeSeparators(path)));
}

void TrendsControl::captureTrendsAsked(const QString& capturePath)
{
    if (const QString error = openCaptureTrends(capturePath); !error.isEmpty())
        view_.showFileMessage(tr("Recording not opened: %1").arg(error));
}

TrendsControl::~TrendsControl()
{
    if (session_)
        session_->removeReadingConsumer(history_);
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
    // Over the Trends window where M was pressed there, else over the main window.
    const MarkerEntry initial{QString(), at};
    const std::optional<MarkerEntry> entry
        = window_ && window_->isActiveWindow()
              ? MarkerDialog::ask(window_, tr("Add Marker"), initial, history_.firstMs(), false)
              : view_.askMarker(tr("Add Marker"), initial, history_.firstMs());
    if (entry)
        addMarkerAt(entry->text, entry->timeMs);
}

void TrendsControl::makeWindow()
{
    // A top-level window of its own (no parent), so the main window's fixed
    // layout and its place are untouched; it goes with the control.
    window_ = new TrendsWindow(history_);
    window_->setWindowIcon(view_.icon());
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

QString TrendsControl::openCaptureTrends(const QString& capturePath)
{
    auto* review = new CaptureTrends(this);
    if (const QString error = review->open(capturePath); !error.isEmpty()) {
        delete review;
        return error;
    }
    connect(review, &CaptureTrends::closed, review, &QObject::deleteLater);
    captureTrends_.append(review);
    review->show();
    review->window()->setWindowIcon(view_.icon());
    view_.showFileMessage(review->problem().isEmpty() ? tr("Reviewing %1").arg(QDir::toNativeSeparators(capturePath))
                                                      : review->problem());
    return {};
}

QList<CaptureTrends*> TrendsControl::captureTrends() const
{
    QList<CaptureTrends*> open;
    for (const QPointer<CaptureTrends>& review : captureTrends_) {
        if (review)
            open.append(review);
    }
    return open;
}

ReportContent TrendsControl::liveReportBase() const
{
    ReportContent content;
    content.programVersion = QString::fromLatin1(talvo::kVersion);
    content.reportTime = QDateTime::currentDateTimeUtc();
    content.station = QSysInfo::machineHostName();
    content.captureName = tr("(this session, not recorded)");
    content.sha256Note = tr("not recorded");
    // Times count from the first reading, or for a recording from its start.
    content.clockOrigin = tr("the session's first reading");
    content.clockOffsetS = double(history_.firstMs()) / 1000;
    QString recordingPath;
    if (session_) {
        RecordingControl& recording = session_->recording();
        if (recording.isReplaying()) {
            content.captureName = recording.chartSource();
            content.sha256Note = tr("replayed: the capture's own report names it");
            content.clockOrigin = tr("the first reading replayed");
        } else if (!recording.recordingBase().isEmpty()) {
            const QString path = Recorder::capturePath(recording.recordingBase());
            recordingPath = path;
            content.captureName = QFileInfo(path).fileName();
            content.clockOrigin = tr("the capture's start");
            content.clockOffsetS = double(recording.recorder().clockAtStartMs()) / 1000;
            // The capture as far as it is recorded: all of it handed to the
            // system first, so its bytes on the disk are the recording's.
            if (recording.recorder().flushAndWait()) {
                QFile file(path);
                QCryptographicHash hash(QCryptographicHash::Sha256);
                if (file.open(QIODevice::ReadOnly) && hash.addData(&file)) {
                    content.sha256 = QString::fromLatin1(hash.result().toHex());
                    content.sha256Note = tr("of its first %1 bytes, recorded up to %2; the recording went on")
                                             .arg(file.size())
                                             .arg(content.reportTime.toString(Qt::ISODate));
                } else {
                    content.sha256Note = tr("not read: %1").arg(file.errorString());
                }
            } else {
                content.sha256Note = tr("not known: the recording stopped on a write error");
            }
        }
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
    content.coveredS = double(history_.lastMs()) / 1000 - content.clockOffsetS;
    content.conditions = reportConditionsOf(history_);
    // What was entered for the recording (the procedure's identity step, or
    // Qualification… on its capture) is reported as from its capture.
    if (!recordingPath.isEmpty()) {
        if (const CaptureRecordRead kept = readCaptureRecord(recordingPath); kept.record)
            takeRecordEntries(content, *kept.record);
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

void TrendsControl::startReplayRun()
{
    // A replay started (or started over) during another keeps the live run aside.
    if (!liveHistory_)
        liveHistory_.emplace(std::move(history_));
    history_.clear();
    if (window_) {
        window_->follow();
        window_->refresh();
    }
}

void TrendsControl::backToLiveRun()
{
    if (!liveHistory_)
        return;
    history_ = std::move(*liveHistory_);
    liveHistory_.reset();
    if (window_) {
        window_->follow();
        window_->refresh();
    }
}
