#pragma once
// The procedure's host on the board session: its runner reads what the
// session decodes and sends through it (ProcedureSession), and the
// recording is the session's.

#include "app/ProcedureHost.h"

#include <memory>

class BoardSession;
class ProcedureSession;

class BoardProcedureHost final : public ProcedureHost {
public:
    explicit BoardProcedureHost(BoardSession& session);
    ~BoardProcedureHost() override;

    procedure::ProcedureRunner& beginRun(procedure::Procedure procedure, procedure::RunnerOptions options) override;
    bool isRecording() const override;
    QString startRecording(const QString& base) override;
    QString recordingBase() const override;
    void stopRecording() override;
    QString keepIdentityInRecord() override;
    QString recordingFolder() const override;
    QDateTime now() const override { return QDateTime::currentDateTime(); }

private:
    BoardSession& session_;
    std::unique_ptr<ProcedureSession> run_;
};
