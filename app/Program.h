#pragma once
// The program put together, once, for every way it runs: main() with its
// window, the run without a window, and the tests through their fixture.
// A board session on the given backend and ports; with a window, the window
// in front of it (SessionWindow), the Trends (View > Trends…, File > Save
// Report…, File > Open Recording…, M) and the procedures (Test > Run
// Procedure…). Without one, the session shows nothing.

#include "app/BoardSession.h"
#include "ui/BoardView.h"

#include <memory>

class Form1;
class ProcedureMenu;
class SessionWindow;
class TrendsControl;

class Program {
public:
    // Without a window.
    Program(std::unique_ptr<SerialBackend> backend, PortMap ports, std::unique_ptr<SystemPorts> systemPorts = {});
    // In front of `window`, which outlives the program.
    Program(Form1& window, std::unique_ptr<SerialBackend> backend, PortMap ports,
            std::unique_ptr<SystemPorts> systemPorts = {});
    ~Program();

    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    BoardSession& session() { return *session_; }
    // With a window only.
    TrendsControl* trends() { return trends_.get(); }
    ProcedureMenu* procedures() { return procedures_.get(); }

private:
    NoView noView_;
    // Made in this order and ended in reverse: the controllers let go of
    // the session before it goes.
    std::unique_ptr<BoardSession> session_;
    std::unique_ptr<SessionWindow> shown_;
    std::unique_ptr<TrendsControl> trends_;
    std::unique_ptr<ProcedureMenu> procedures_;
};
