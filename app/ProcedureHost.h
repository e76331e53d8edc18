#pragma once
// What the procedure's controller needs of the program around it: a runner
// on the board (its readings in, its commands and markers out), the
// recording, the recording folder and the wall clock for names. The board
// session is one (BoardProcedureHost); tests give the simulated bench.

#include "procedure/ProcedureRunner.h"

#include <QDateTime>
#include <QString>

class ProcedureHost {
public:
    virtual ~ProcedureHost() = default;

    // A runner for `procedure` on the board, kept by the host until the next
    // one begins.
    virtual procedure::ProcedureRunner& beginRun(procedure::Procedure procedure, procedure::RunnerOptions options) = 0;

    virtual bool isRecording() const = 0;
    // Starts recording to BASE; returns why not, or an empty text.
    virtual QString startRecording(const QString& base) = 0;
    // BASE of the recording being written, or empty.
    virtual QString recordingBase() const = 0;
    virtual void stopRecording() = 0;
    // Keeps the board's identity the run was given (serial number,
    // revisions, operator, reference gas) in the record of the capture
    // being written; returns why not, or an empty text.
    virtual QString keepIdentityInRecord() = 0;
    // Where recordings go.
    virtual QString recordingFolder() const = 0;
    virtual QDateTime now() const = 0;
};
