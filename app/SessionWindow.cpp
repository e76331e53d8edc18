#include "app/SessionWindow.h"

#include "app/RecordingControl.h"
#include "ui/Form1.h"

SessionWindow::SessionWindow(BoardSession& session, Form1& window)
    : session_(&session)
    , window_(window)
{
    session.addReadingConsumer(window_);
    RecordingControl* recording = &session.recording();
    recording->attachWindow(window_);
    QObject::connect(&window_, &Form1::recordRequested, recording, &RecordingControl::recordAsked);
    QObject::connect(&window_, &Form1::stopRecordingRequested, recording, &RecordingControl::stopRecording);
    QObject::connect(&window_, &Form1::openRecordingRequested, recording, &RecordingControl::replayAsked);
    QObject::connect(&window_, &Form1::stopReplayRequested, recording,
                     [recording] { recording->stopReplay(RecordingControl::ReturnToPorts); });
    QObject::connect(&window_, &Form1::replaySpeedChosen, recording, &RecordingControl::setReplaySpeed);
    QObject::connect(&window_, &Form1::pauseReplayRequested, recording, &RecordingControl::pauseOrResumeAsked);
    QObject::connect(&window_, &Form1::replaySeekRequested, recording, &RecordingControl::seekReplay);
    QObject::connect(&window_, &Form1::saveChartRequested, recording, &RecordingControl::saveChartAsked);
    BoardSession* s = &session;
    QObject::connect(&window_, &Form1::probeRequested, s, &BoardSession::openFirstPort);
    QObject::connect(&window_, &Form1::boardSetUpRequested, s, &BoardSession::finishLoad);
    QObject::connect(&window_, &Form1::portChosen, s, &BoardSession::chooseComPort);
    QObject::connect(&window_, &Form1::systemPortChosen, s, &BoardSession::chooseDevice);
    QObject::connect(&window_, &Form1::otherPortChosen, s, &BoardSession::chooseDevice);
    QObject::connect(&window_, &Form1::rescanRequested, s, &BoardSession::rescanPorts);
    QObject::connect(&window_, &Form1::zeroClicked, s, &BoardSession::zero);
    QObject::connect(&window_, &Form1::fiveCalClicked, s, &BoardSession::fivePercentCal);
    QObject::connect(&window_, &Form1::sampleRateClicked, s, &BoardSession::nextSampleFlow);
    QObject::connect(&window_, &Form1::graphSpeedClicked, s, &BoardSession::nextWaveformRate);
    // The lists' items are the settings' own texts; any other text sets nothing.
    QObject::connect(&window_, &Form1::n2oChosen, s, [s](const QString& item) {
        if (const std::optional<N2oCompensation> n2o = n2oFromItem(item))
            s->chooseN2o(*n2o);
    });
    QObject::connect(&window_, &Form1::o2Chosen, s, [s](const QString& item) {
        if (const std::optional<O2Compensation> o2 = o2FromItem(item))
            s->chooseO2(*o2);
    });
    QObject::connect(&window_, &Form1::shuttingDown, s, &BoardSession::shutDown);
}

SessionWindow::~SessionWindow()
{
    if (session_)
        session_->removeReadingConsumer(window_);
}
