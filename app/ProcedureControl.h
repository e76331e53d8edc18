#pragma once
// A procedure run in the window: the runner takes the board through the
// steps, waiting for the operator where the file says so, and the view
// shows the steps with their state, the instruction, the countdown, the
// live level and what Next does. The recording starts once the board's
// identity is entered (named after its serial number and the date, in the
// recording folder) and stops with the procedure; then the report is
// written beside it (the capture's PDF report with the procedure's steps),
// shown, and the verdict is on screen.

#include "app/ProcedureHost.h"
#include "procedure/ProcedureRunner.h"
#include "ui/ProcedureView.h"

#include <QObject>
#include <QTimer>

class ProcedureControl final : public QObject, private procedure::RunnerObserver {
    Q_OBJECT
public:
    ProcedureControl(ProcedureView& view, ProcedureHost& host, QObject* parent = nullptr);
    ~ProcedureControl() override;

    // Starts the procedure in `file`; returns why not (a mistake in the file,
    // one running already), or an empty text.
    QString start(const QString& file);
    bool running() const { return runner_ && !runner_->ended(); }

    // The operator's choices.
    void next();
    void repeat();
    void skip(const QString& reason);
    void abort(const QString& reason);
    // Looks at the run's waits and spans and shows where it is: a few times
    // a second while it runs.
    void tick();

    const procedure::ProcedureRunner* runner() const { return runner_; }
    // Where the last run's report went; empty before one ended, or when it
    // could not be written.
    const QString& reportPath() const { return reportPath_; }

    // The folder of the procedures that ship with the program, or empty.
    static QString shippedProcedures();

private:
    void refresh();
    void startRecording();
    void stepEnded(int index, const procedure::StepAttempt& attempt) override;
    void runEnded(procedure::Overall overall) override;

    ProcedureView& view_;
    ProcedureHost& host_;
    procedure::ProcedureRunner* runner_ = nullptr;
    QTimer ticker_;
    bool recordingOurs_ = false;
    QString reportPath_;
};
