/*
 * Connects a Form1 window to a BoardSession. The window receives the session's readings and is
 * attached to the session's recording control. Its buttons, lists, Port menu, load and shutdown
 * signals are connected to the session's slots. The destructor unregisters the window only if the
 * session still exists.
 */
#include "app/SessionWindow.h"

#include "app/RecordingControl.h"
#include "ui/Form1.h"
#include "ui/PortMenu.h"

SessionWindow::SessionWindow(BoardSession& session, Form1& window)
    : session_(&session)
    , window_(window)
{
    session.addReadingConsumer(window_);
    // attachWindow may be called only once per control, so only one SessionWindow should be made
    // for a session.
    RecordingControl* recording = &session.recording();
    recording->attachWindow(window_);
    // The session is the receiver or context of every connection, so Qt drops these connections
    // when the session is destroyed before the window.
    BoardSession* s = &session;
    QObject::connect(&window_, &Form1::probeRequested, s, &BoardSession::openFirstPort);
    QObject::connect(&window_, &Form1::boardSetUpRequested, s, &BoardSession::finishLoad);
    PortMenu* ports = window_.portItems();
    QObject::connect(ports, &PortMenu::portChosen, s, &BoardSession::chooseComPort);
    QObject::connect(ports, &PortMenu::systemPortChosen, s, &BoardSession::chooseDevice);
    QObject::connect(ports, &PortMenu::otherPortChosen, s, &BoardSession::chooseDevice);
    QObject::connect(ports, &PortMenu::rescanRequested, s, &BoardSession::rescanPorts);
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
    // session_ becomes null once the session is destroyed, and the window is then not
    // unregistered. The connections go away with whichever object is destroyed first.
    if (session_)
        session_->removeReadingConsumer(window_);
}
