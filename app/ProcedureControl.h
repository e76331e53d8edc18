#pragma once
// Test > Run Procedure…: the operator picks a procedure file (the folder of
// the procedures that ship with the program comes first), the procedure
// window opens beside the main window and the runner takes the board
// through it, waiting for the operator where the file says so. The
// recording starts once the board's identity is entered (named after its
// serial number and the date, in the recording folder) and stops with the
// procedure; then the report is written beside it and the verdict shown.

#include "procedure/ProcedureRunner.h"
#include "ui/ProcedureWindow.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <memory>

class BoardSession;
class Form1;
class ProcedureSession;

class ProcedureControl final : public QObject, private procedure::RunnerObserver {
    Q_OBJECT
public:
    ProcedureControl(Form1& view, BoardSession& session, QObject* parent = nullptr);
    ~ProcedureControl() override;

    // Asks for the file, then starts it.
    void choose();
    // Starts the procedure in `file`; returns why not (a mistake in the file,
    // one running already), or an empty text.
    QString start(const QString& file);

    ProcedureWindow* window() const { return window_; }
    const procedure::ProcedureRunner* runner() const;
    // Where the last run's report went; empty before one ended.
    const QString& reportPath() const { return reportPath_; }

    // The folder of the procedures that ship with the program, or empty.
    static QString shippedProcedures();

private:
    void tick();
    void refresh();
    void startRecording();
    void stepEnded(int index, const procedure::StepAttempt& attempt) override;
    void runEnded(procedure::Overall overall) override;

    Form1& view_;
    BoardSession& session_;
    std::unique_ptr<ProcedureSession> run_;
    QPointer<ProcedureWindow> window_;
    QTimer ticker_;
    bool recordingOurs_ = false;
    QString recordingBase_;
    QString reportPath_;
};
