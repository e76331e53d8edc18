#pragma once
// talvo_to_pc --no-window --procedure FILE --record BASE: runs a procedure
// whose waits are all timed, unattended. The file is read and checked before
// the port opens; the run starts once the board is heard; each step's
// verdict goes to stderr as it ends; the recording stops with the procedure,
// the report is written beside it (BASE.report.pdf, and the result as text
// for scripts, BASE.procedure.txt) and the program ends with a status that
// tells the verdict.

#include "procedure/ProcedureRunner.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

class BoardSession;
class ProcedureSession;
class QTextStream;

// Exit statuses of a procedure run (2 stays a mistake on the command line or
// in the procedure file).
inline constexpr int kProcedurePassed = 0;
inline constexpr int kProcedureFailed = 1;
inline constexpr int kProcedureIncomplete = 3;

// How long the run waits for the board's first bytes.
inline constexpr int kProcedureBoardWaitMs = 30000;

class ProcedureNoWindow final : public QObject, private procedure::RunnerObserver {
    Q_OBJECT
public:
    // Reads and checks `file`; nothing, after telling `err` why, when it
    // cannot be run unattended.
    static std::unique_ptr<ProcedureNoWindow> load(const QString& file, QTextStream& err);
    ~ProcedureNoWindow() override;

    // Runs on `session`, recording to `recordBase`; `end` ends the program
    // with a status, once.
    void attach(BoardSession& session, const QString& recordBase, std::function<void(int)> end);
    // The program is asked to end first: the run stops there and is reported.
    void stop(const QString& why);

    static QString reportPath(const QString& recordBase) { return recordBase + QStringLiteral(".procedure.txt"); }

private:
    ProcedureNoWindow(procedure::Procedure procedure, QTextStream& err);
    void tick();
    void stepEnded(int index, const procedure::StepAttempt& attempt) override;
    void runEnded(procedure::Overall overall) override;
    void finish(int status);
    // Stops the recording and writes the result and the report; false when one could not be written.
    bool writeReports();

    procedure::Procedure procedure_;
    QTextStream& err_;
    std::unique_ptr<ProcedureSession> session_;
    QString recordBase_;
    std::function<void(int)> end_;
    QTimer ticker_;
    qint64 attachedMs_ = 0;
    BoardSession* board_ = nullptr;
    bool finished_ = false;
};
