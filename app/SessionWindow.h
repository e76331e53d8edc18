#pragma once
// Puts the main window in front of a board session: the window shows the
// session's readings, its Port menu, buttons and lists reach the session's
// intents, its File menu reaches the session's recording control, and its
// load and shutdown run the session's steps. The session itself knows only
// the view interface (ui/BoardView.h). Make it right after the session.

#include "app/BoardSession.h"

#include <QPointer>

class Form1;

class SessionWindow {
public:
    SessionWindow(BoardSession& session, Form1& window);
    ~SessionWindow();

    SessionWindow(const SessionWindow&) = delete;
    SessionWindow& operator=(const SessionWindow&) = delete;

private:
    QPointer<BoardSession> session_; // a session gone first has let go of the window already
    Form1& window_;
};
