/*
 * Drives recording and replay on a recording session and shows them on an optional window. The
 * constructor gives the recorder every byte and reading of the session and adds a marker notice
 * for replays; a recording asked for before loadDone is held and begun there. A replay swaps the
 * session's link for a ReplayLink, whose source replay_ points at, and recording and replay each
 * refuse to start while the other runs. A one-second timer refreshes both indicators while either
 * is active, and showState stops it when neither is.
 */
#include "app/RecordingControl.h"

#include <talvo/Version.h>

#include "analysis/ElapsedText.h"
#include "link/PortMap.h"
#include "record/ReplayLink.h"
#include "ui/ChartImage.h"
#include "ui/RecordingMenu.h"
#include "ui/RecordingView.h"
#include "ui/ReplayBar.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImageWriter>

#include <memory>

namespace {

// kAsFastAsPossible shows as max, and any other speed as a multiple, 4 as 4×.
QString speedText(int speed)
{
    return speed == ReplaySource::kAsFastAsPossible ? RecordingControl::tr("max")
                                                    : RecordingControl::tr("%1\u00D7").arg(speed);
}

QString programVersion()
{
    return QString::fromLatin1(talvo::kVersion);
}

} // namespace

RecordingControl::RecordingControl(RecordingSession& session)
    : session_(session)
    , markerNotice_([this](const QString& text) {
        // Shows each marker on the window; startReplay switches the notice on and stopReplay off,
        // and a marker with no text reads just Marker.
        if (view_)
            view_->showFileMessage(text.isEmpty() ? tr("Marker") : tr("Marker: %1").arg(text));
    })
{
    session_.addReadingConsumer(markerNotice_);
    // The recorder takes the session's raw bytes and decoded readings alike.
    recorder_.follow(&session_.decoder());
    session_.addByteConsumer(recorder_);
    session_.addReadingConsumer(recorder_);
    connect(&recorder_, &Recorder::failed, this, &RecordingControl::onRecordingFailed);
    // A stop refreshes the indicators whatever caused it.
    connect(&recorder_, &Recorder::stopped, this, &RecordingControl::showState);

    // Started when a recording or replay begins; showState stops it once neither runs.
    indicatorTimer_.setInterval(1000);
    connect(&indicatorTimer_, &QTimer::timeout, this, [this] {
        showRecording();
        showReplay();
    });
}

void RecordingControl::attachWindow(RecordingView& view)
{
    view_ = &view;
    // A view without a menu or a replay bar is still attached; only what it has is wired.
    if (RecordingMenu* menu = view.recordingMenu()) {
        connect(menu, &RecordingMenu::recordRequested, this, &RecordingControl::recordAsked);
        connect(menu, &RecordingMenu::stopRecordingRequested, this, &RecordingControl::stopRecording);
        connect(menu, &RecordingMenu::openRecordingRequested, this, &RecordingControl::replayAsked);
        connect(menu, &RecordingMenu::stopReplayRequested, this, [this] { stopReplay(AfterReplay::GoBack); });
        connect(menu, &RecordingMenu::replaySpeedChosen, this, &RecordingControl::setReplaySpeed);
        connect(menu, &RecordingMenu::pauseReplayRequested, this, &RecordingControl::pauseOrResumeAsked);
        connect(menu, &RecordingMenu::saveChartRequested, this, &RecordingControl::saveChartAsked);
    }
    if (ReplayBar* bar = view.replayBar()) {
        connect(bar, &ReplayBar::pauseToggled, this, &RecordingControl::pauseOrResumeAsked);
        connect(bar, &ReplayBar::seekRequested, this, &RecordingControl::seekReplay);
    }
    // Brings the new view up to the current state.
    showState();
}

void RecordingControl::recordAsked(const QString& base, bool replaceAgreed)
{
    // Without a view, a refusal is shown nowhere.
    if (const QString error = startRecording(base, replaceAgreed); !error.isEmpty() && view_)
        view_->showFileMessage(tr("Recording not started: %1").arg(error));
}

void RecordingControl::replayAsked(const QString& capture)
{
    if (const QString error = startReplay(capture); !error.isEmpty() && view_)
        view_->showFileMessage(tr("Replay not started: %1").arg(error));
}

void RecordingControl::pauseOrResumeAsked()
{
    // A paused replay resumes; anything else, no replay and a finished one included, goes to
    // pauseReplay, which ignores both.
    if (replay_ && replay_->isPaused())
        resumeReplay();
    else
        pauseReplay();
}

void RecordingControl::saveChartAsked(const QString& path)
{
    const QString error = saveChart(path);
    if (view_)
        view_->showFileMessage(error.isEmpty() ? tr("Chart saved to %1").arg(QDir::toNativeSeparators(path))
                                               : tr("Chart not saved: %1").arg(error));
}

void RecordingControl::end()
{
    // Stops the recorder and the replay's source; replay_ and the session's replay state stay as
    // they are.
    stopRecording();
    if (replay_)
        replay_->stop();
}

RecordingControl::~RecordingControl()
{
    // Undoes the constructor's registrations before the recorder stops.
    session_.removeReadingConsumer(markerNotice_);
    session_.removeReadingConsumer(recorder_);
    session_.removeByteConsumer(recorder_);
    recorder_.stop();
}

QString RecordingControl::startRecording(const QString& base, bool replaceAgreed)
{
    // A replay is refused first, then a second recording.
    if (isReplaying())
        return tr("a replay is playing; stop it first");
    if (isRecording())
        return tr("a recording is running already");
    // Existing files are looked for only without agreement; the refusal lists them with native
    // separators.
    if (!replaceAgreed) {
        if (QStringList existing = Recorder::existingFiles(base); !existing.isEmpty()) {
            for (QString& path : existing)
                path = QDir::toNativeSeparators(path);
            return Recorder::refusalToReplace(existing);
        }
    }
    // Before loadDone only the folder is checked; the base and the replace choice wait, and the
    // indicator shows the wait.
    if (!loaded_) {
        const QFileInfo folder(QFileInfo(base).absolutePath());
        if (!folder.isDir())
            return tr("the folder %1 does not exist").arg(QDir::toNativeSeparators(folder.filePath()));
        deferredBase_ = base;
        deferredReplace_ = replaceAgreed;
        showState();
        return {};
    }
    beginRecording(base, replaceAgreed);
    // Empty when the recorder runs; otherwise beginRecording has left the problem in
    // recordingProblem_.
    return recorder_.isRecording() ? QString() : recordingProblem_;
}

void RecordingControl::beginRecording(const QString& base, bool replaceAgreed)
{
    Recorder::Source source;
    // A COM port number above zero gives its caption; a device opened by path gives its file name,
    // /dev/ttyUSB0 giving ttyUSB0.
    if (const std::optional<RecordingSession::PortInUse> port = session_.portInUse()) {
        source.device = port->device;
        // A device opened by its path is no COM port: it goes by its own name.
        source.port = port->comPort > 0 ? portCaption(port->comPort) : QFileInfo(source.device).fileName();
    }
    source.programVersion = programVersion();
    source.clockAtStartMs = session_.nowMs();
    // The replace choice made at request time, or held until loadDone, picks how the files are
    // created.
    const QString error = recorder_.start(
        base, source, replaceAgreed ? BufferedFile::Creation::Replace : BufferedFile::Creation::NewOnly);
    if (!error.isEmpty()) {
        recordingProblem_ = tr("Not recording: %1").arg(error);
        showState();
        return;
    }
    // A success clears an earlier problem, so the indicator does not keep showing it.
    recordingProblem_.clear();
    indicatorTimer_.start();
    if (view_)
        view_->showRecordingFolder(QFileInfo(base).absolutePath());
    showState();
}

void RecordingControl::loadDone()
{
    loaded_ = true;
    if (deferredBase_.isEmpty())
        return;
    // deferredBase_ is emptied before beginning, so the states shown from beginRecording no longer
    // see a waiting recording.
    const QString base = std::exchange(deferredBase_, QString());
    beginRecording(base, deferredReplace_);
}

void RecordingControl::stopRecording()
{
    // A recording still waiting for loadDone is cancelled too.
    deferredBase_.clear();
    // Taken before the stop, so the saved message comes only after a real recording;
    // recorder_.base() still names it afterwards.
    const bool wasRecording = recorder_.isRecording();
    recorder_.stop();
    showState();
    if (wasRecording && view_) {
        const QFileInfo base(recorder_.base());
        const QString folder = QDir::toNativeSeparators(base.absolutePath());
        // The names first: a long folder is what gets shortened.
        view_->showFileMessage(tr("Saved %1.tcap and .csv in %2").arg(base.fileName(), folder),
                               tr("Recording saved in %1: %2.tcap and %2.csv (File > Open Recording Folder)")
                                   .arg(folder, base.fileName()));
    }
}

void RecordingControl::onRecordingFailed(const QString& reason)
{
    // The problem stays on the indicator until a recording begins and clears it.
    recordingProblem_ = tr("Recording stopped: %1").arg(reason);
    showState();
}

void RecordingControl::showRecording()
{
    if (!view_)
        return;
    // Not recording: a held request shows as waiting for the port, and anything else leaves the
    // indicator as it is.
    if (!recorder_.isRecording()) {
        if (!deferredBase_.isEmpty())
            view_->showRecordingIndicator(tr("REC waiting for the port"), Recorder::capturePath(deferredBase_));
        return;
    }
    const QString file = QFileInfo(Recorder::capturePath(recorder_.base())).fileName();
    view_->showRecordingIndicator(tr("\u25CF REC %1 %2").arg(recordingTimeText(recorder_.elapsedMs()), file),
                                  tr("Recording to %1 and %2")
                                      .arg(QDir::toNativeSeparators(Recorder::capturePath(recorder_.base())),
                                           QDir::toNativeSeparators(Recorder::csvPath(recorder_.base()))));
}

void RecordingControl::showReplay()
{
    if (!view_)
        return;
    // No replay hides both the indicator and the controls.
    if (!replay_) {
        view_->showReplayIndicator({}, {});
        view_->showReplayControls(false, {});
        return;
    }
    const QString file = QFileInfo(replay_->path()).fileName();
    QString text;
    // A finished replay tells where it stopped: the byte of the problem when it met one, else the
    // time it ended at.
    if (replay_->isFinished()) {
        text = replay_->problem() ? tr("REPLAY %1 stopped at byte %2").arg(file).arg(replay_->problem()->offset)
                                  : tr("REPLAY %1 ended at %2").arg(file, recordingTimeText(replay_->positionMs()));
    } else if (replay_->isPaused()) {
        text = tr("\u2016 REPLAY %1 paused").arg(file);
    } else {
        // Where it stands shows beside it, in the replay's controls.
        text = tr("\u25B6 REPLAY %1 %2").arg(file, speedText(replaySpeed_));
        // A speed the machine cannot keep up with plays as fast as it can.
        if (replay_->isBehind())
            text += tr(" (behind)");
    }
    QString tip = tr("Replaying %1, not the board").arg(QDir::toNativeSeparators(replay_->path()));
    if (replay_->problem())
        tip += QStringLiteral("\n") + replay_->problem()->reason;
    view_->showReplayIndicator(text, tip);

    // The controls get position, length, pause, seek and end as the source has them now.
    ReplayState state;
    state.positionMs = replay_->positionMs();
    state.lengthMs = replay_->lengthMs();
    state.paused = replay_->isPaused();
    state.seeking = replay_->isSeeking();
    state.seekTargetMs = replay_->seekTargetMs();
    state.finished = replay_->isFinished();
    view_->showReplayControls(true, state);
}

void RecordingControl::showState()
{
    // Without a view, only the timer is looked after.
    if (!view_) {
        if (!recorder_.isRecording() && !replay_)
            indicatorTimer_.stop();
        return;
    }
    view_->setRecordingState(recorder_.isRecording(), isReplaying());
    view_->showReplaySpeed(replaySpeed_);
    // Otherwise the indicator shows the last problem with its tooltip, or empty text, which clears
    // it.
    if (recorder_.isRecording() || !deferredBase_.isEmpty())
        showRecording();
    else
        view_->showRecordingIndicator(recordingProblem_,
                                      recordingProblem_.isEmpty()
                                          ? QString()
                                          : tr("What was written before the problem is kept and reads back."));
    showReplay();
    if (!recorder_.isRecording() && !replay_)
        indicatorTimer_.stop();
}

QString RecordingControl::startReplay(const QString& capture)
{
    // A held recording counts as running too.
    if (recorder_.isRecording() || !deferredBase_.isEmpty())
        return tr("a recording is running; stop it first");
    // The link is opened before anything changes, so a capture that fails to open leaves the
    // current link and state as they were.
    auto link = std::make_unique<ReplayLink>(session_.pipeline());
    if (const QString error = link->open(capture); !error.isEmpty())
        return error;

    // In place of the link in use, or of the replay before.
    replay_ = &link->source();
    session_.playBack(std::move(link));
    replay_->setSpeed(replaySpeed_);
    // Connected anew for each replay's source.
    connect(replay_, &ReplaySource::finished, this, [this] {
        // Moved to its end while paused: from now on the silence is real.
        if (replay_->isPaused())
            session_.setReplayPaused(false);
        showReplay();
        emit replayFinished();
    });
    connect(replay_, &ReplaySource::stateChanged, this, &RecordingControl::showReplay);
    connect(replay_, &ReplaySource::restarted, this, &RecordingControl::replayRestarted);
    // A replay shows the recording from its start, on a window as it was then.
    if (view_)
        view_->showInitialBoardView();
    // The view is reset, the session told and replayStarted emitted before the source starts.
    session_.setReplaying(true);
    markerNotice_.setActive(true);
    emit replayStarted();
    replay_->start();
    indicatorTimer_.start();
    showState();
    return {};
}

void RecordingControl::stopReplay(AfterReplay after)
{
    if (!replay_)
        return;
    replay_->stop();
    // Cleared before showState, so the view shows no replay; endPlayback comes last, after
    // listeners have been told.
    replay_ = nullptr;
    markerNotice_.setActive(false);
    showState();
    session_.setReplaying(false);
    emit replayStopped();
    session_.endPlayback(after);
}

void RecordingControl::pauseReplay()
{
    // A finished replay is not paused.
    if (!replay_ || replay_->isFinished())
        return;
    replay_->pause();
    session_.setReplayPaused(true);
    showReplay();
}

void RecordingControl::resumeReplay()
{
    if (!replay_)
        return;
    replay_->resume();
    session_.setReplayPaused(false);
    showReplay();
}

void RecordingControl::seekReplay(qint64 ms)
{
    if (replay_)
        replay_->seek(ms);
    // The controls are refreshed even when there is no replay.
    showReplay();
}

void RecordingControl::replayRestarted()
{
    // Back to the start, as a new replay: the window, the freshness of its
    // readouts and whatever shows the run's past.
    if (view_)
        view_->showInitialBoardView();
    session_.setReplaying(true);
    // A restart keeps the source's paused state in the session.
    session_.setReplayPaused(replay_->isPaused());
    emit replayStarted();
}

void RecordingControl::setReplaySpeed(int speed)
{
    // Kept without a replay too: startReplay gives it to the next source.
    replaySpeed_ = speed;
    if (replay_)
        replay_->setSpeed(speed);
    showState();
}

QString RecordingControl::chartSource() const
{
    // A replay names its file; a port with a COM number shows its caption with the device path,
    // and another port only the path.
    if (replay_)
        return tr("replay of %1").arg(QFileInfo(replay_->path()).fileName());
    const std::optional<RecordingSession::PortInUse> port = session_.portInUse();
    if (!port)
        return tr("no port open");
    const QString device = QDir::toNativeSeparators(port->device);
    return port->comPort > 0 ? QStringLiteral("%1 (%2)").arg(portCaption(port->comPort), device) : device;
}

QImage RecordingControl::chartImageAt(const QDateTime& when) const
{
    return view_ ? view_->chartImage(chartImageCaption(chartSource(), when)) : QImage();
}

QString RecordingControl::saveChart(const QString& path)
{
    // The PNG format is set outright, whatever the path's extension.
    QImageWriter writer(path, "png");
    if (!view_)
        return tr("there is no chart without a window");
    // A failed write returns the writer's own reason.
    if (!writer.write(chartImageAt(QDateTime::currentDateTime())))
        return writer.errorString();
    return {};
}
