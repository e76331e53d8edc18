/*
 * Runs a procedure from start to verdict without an operator. load reads the file and refuses it
 * if any step waits for the operator; attach joins the board session and starts a 100 ms timer
 * that starts the runner once the board is heard, then ticks it. As the runner's observer it
 * prints each step's line, keeps a finished identity in the capture record, and at the run's end
 * turns the verdict into an exit status. finish leaves the runner's call before writing the
 * reports and calling end, and does so once.
 */
#include "app/ProcedureNoWindow.h"

#include "app/BoardSession.h"
#include "app/CommandLine.h"
#include "app/ProcedureReportPdf.h"
#include "app/ProcedureSession.h"
#include "app/RecordingControl.h"
#include "procedure/ProcedureFile.h"
#include "procedure/ProcedureReport.h"
#include "record/Recorder.h"

#include <QFile>
#include <QSaveFile>
#include <QTextStream>

namespace {

// The runner looks at its waits and spans this often.
constexpr int kTickMs = 100;

} // namespace

std::unique_ptr<ProcedureNoWindow> ProcedureNoWindow::load(const QString& file, QTextStream& err)
{
    procedure::ProcedureOutcome outcome = procedure::readProcedureFile(file.toStdString());
    // A file that cannot be read or parsed gives its error on err and no object.
    if (const auto* error = std::get_if<procedure::ProcedureError>(&outcome)) {
        err << kProgramName << ": --procedure: " << QString::fromStdString(error->text()) << Qt::endl;
        return nullptr;
    }
    procedure::Procedure procedure = std::move(std::get<procedure::Procedure>(outcome));
    // Every step is checked before anything runs; steps count from 1, so the step at index 0 is
    // reported as step 1.
    for (std::size_t i = 0; i < procedure.steps.size(); ++i) {
        const procedure::Step& step = procedure.steps[i];
        if (step.needsOperator()) {
            err << kProgramName << ": --procedure: "
                << QString::fromStdString(procedure.file + ":" + std::to_string(step.line) + ": step "
                                          + std::to_string(i + 1) + " (" + step.kind
                                          + ") waits for the operator; without a window every wait must be "
                                            "timed (an instruction's 'wait', a response's 'interval')")
                << Qt::endl;
            return nullptr;
        }
    }
    // The constructor is private, so the object is made with new rather than make_unique.
    return std::unique_ptr<ProcedureNoWindow>(new ProcedureNoWindow(std::move(procedure), err));
}

ProcedureNoWindow::ProcedureNoWindow(procedure::Procedure procedure, QTextStream& err)
    : procedure_(std::move(procedure))
    , err_(err)
{
    // Not started here: ticks begin only in attach, once there is a session.
    ticker_.setInterval(kTickMs);
    connect(&ticker_, &QTimer::timeout, this, &ProcedureNoWindow::tick);
}

ProcedureNoWindow::~ProcedureNoWindow() = default;

void ProcedureNoWindow::attach(BoardSession& session, const QString& recordBase, std::function<void(int)> end)
{
    board_ = &session;
    recordBase_ = recordBase;
    end_ = std::move(end);
    procedure::RunnerOptions options; // unattended: no pauses, the identity as the file gives it
    session_ = std::make_unique<ProcedureSession>(session, procedure_, options);
    session_->runner().setObserver(this);
    // The board wait counts from here, on the session's clock.
    attachedMs_ = session.nowMs();
    ticker_.start();
}

void ProcedureNoWindow::tick()
{
    procedure::ProcedureRunner& runner = session_->runner();
    // Until the runner starts, each tick only waits. It starts on the board's first data; after
    // kProcedureBoardWaitMs of silence it is started only to be aborted with the reason. The check
    // runs once a tick, so the abort comes up to 100 ms after the 30 s.
    if (!runner.started()) {
        if (session_->boardHeard()) {
            err_ << kProgramName << ": procedure " << QString::fromStdString(procedure_.name) << " started" << Qt::endl;
            runner.start();
        } else if (board_->nowMs() - attachedMs_ > kProcedureBoardWaitMs) {
            runner.start();
            runner.abort("the board sent nothing within " + std::to_string(kProcedureBoardWaitMs / 1000) + " s");
        }
        return;
    }
    runner.tick();
}

void ProcedureNoWindow::stop(const QString& why)
{
    // Does nothing before attach or once the run has finished.
    if (finished_ || !session_)
        return;
    procedure::ProcedureRunner& runner = session_->runner();
    if (!runner.started())
        runner.start();
    runner.abort(why.toStdString());
}

void ProcedureNoWindow::stepEnded(int index, const procedure::StepAttempt& attempt)
{
    err_ << kProgramName << ": " << QString::fromStdString(procedure::stepLine(procedure_, index, attempt))
         << Qt::endl;
    // The capture's record holds who and what was tested, for its report.
    const procedure::Step& step = procedure_.steps[static_cast<std::size_t>(index)];
    // Only a finished identity step is kept; a failure to keep it is told on err and does not
    // change the verdict.
    if (std::holds_alternative<procedure::IdentityStep>(step.detail) && attempt.state == procedure::StepState::Done) {
        if (const QString why = session_->keepIdentityInRecord(); !why.isEmpty())
            err_ << kProgramName << ": the board's identity could not be kept with the recording: " << why
                 << Qt::endl;
    }
}

void ProcedureNoWindow::runEnded(procedure::Overall overall)
{
    // No tick reaches the runner after its end.
    ticker_.stop();
    const procedure::ProcedureRunner& runner = session_->runner();
    // Passed gives 0, Failed 1, and every other verdict 3.
    const int status = overall == procedure::Overall::Passed ? kProcedurePassed
        : overall == procedure::Overall::Failed              ? kProcedureFailed
                                                             : kProcedureIncomplete;
    err_ << kProgramName << ": procedure " << QString::fromStdString(procedure::overallText(overall));
    if (!runner.stopReason().empty())
        err_ << ": " << QString::fromStdString(runner.stopReason());
    err_ << Qt::endl;
    finish(status);
}

bool ProcedureNoWindow::writeReports()
{
    const procedure::ProcedureRunner& runner = session_->runner();
    // The recording ends with the procedure, so the report reads all of it.
    const QString capture = board_->recording().recordingBase();
    board_->recording().stopRecording();

    const QString textPath = reportPath(recordBase_);
    // QSaveFile writes aside and puts the text under its name only on commit, so a failed write
    // leaves no partial file there.
    QSaveFile file(textPath);
    const std::string text = procedure::reportText(runner, capture.isEmpty() ? std::string() : capture.toStdString());
    bool written = file.open(QIODevice::WriteOnly | QIODevice::Text);
    written = written && file.write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size());
    written = written && file.commit();
    if (!written)
        err_ << kProgramName << ": the result could not be written to " << textPath << ": " << file.errorString()
             << Qt::endl;

    // The PDF is tried even when the text failed; with no capture, the report is made from the
    // runner alone.
    const QString pdf = procedureReportPath(recordBase_);
    const QString why
        = writeProcedureReport(runner, capture.isEmpty() ? QString() : Recorder::capturePath(capture), pdf);
    if (why.isEmpty())
        err_ << kProgramName << ": report: " << pdf << Qt::endl;
    else
        err_ << kProgramName << ": the report could not be written: " << why << Qt::endl;
    return written && why.isEmpty();
}

void ProcedureNoWindow::finish(int status)
{
    if (finished_)
        return;
    finished_ = true;
    // Out of the runner's call first: ending the program closes the port it may be telling about.
    QTimer::singleShot(0, this, [this, status] {
        // A run whose report is missing is not reported passed.
        const int ended = !writeReports() && status == kProcedurePassed ? kProcedureIncomplete : status;
        if (end_)
            end_(ended);
    });
}
