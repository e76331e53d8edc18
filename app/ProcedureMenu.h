#pragma once
// Test > Run Procedure…: the operator picks a procedure file (the folder of
// the procedures that ship with the program comes first) and the procedure
// window opens beside the main window, with the run on the board session.
// The composition of the window, the board and the controller.

#include "app/BoardProcedureHost.h"
#include "app/ProcedureControl.h"
#include "ui/ProcedureWindow.h"

#include <QObject>
#include <QPointer>

class BoardSession;
class Form1;

class ProcedureMenu final : public QObject {
    Q_OBJECT
public:
    ProcedureMenu(Form1& view, BoardSession& session, QObject* parent = nullptr);
    ~ProcedureMenu() override;

    // Asks for the file, then starts it.
    void choose();

    ProcedureWindow* window() const { return window_; }
    ProcedureControl& control() { return control_; }

private:
    Form1& view_;
    QPointer<ProcedureWindow> window_;
    BoardProcedureHost host_;
    ProcedureControl control_;
};
