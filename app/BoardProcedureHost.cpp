/*
 * Implements the procedure host over a BoardSession: each run gets a ProcedureSession of its own,
 * and the recording calls go straight to the session's RecordingControl.
 */
#include "app/BoardProcedureHost.h"

#include "app/BoardSession.h"
#include "app/ProcedureSession.h"
#include "app/RecordingControl.h"
#include "ui/DialogFolders.h"

BoardProcedureHost::BoardProcedureHost(BoardSession& session)
    : session_(session)
{
}

BoardProcedureHost::~BoardProcedureHost() = default;

procedure::ProcedureRunner& BoardProcedureHost::beginRun(procedure::Procedure procedure,
                                                         procedure::RunnerOptions options)
{
    // The previous run is destroyed before the next one is built, so two never exist at once. The
    // returned runner lives until the next beginRun or the host's end.
    run_.reset();
    run_ = std::make_unique<ProcedureSession>(session_, std::move(procedure), options);
    return run_->runner();
}

bool BoardProcedureHost::isRecording() const
{
    return session_.recording().isRecording();
}

QString BoardProcedureHost::startRecording(const QString& base)
{
    return session_.recording().startRecording(base);
}

QString BoardProcedureHost::recordingBase() const
{
    return session_.recording().recordingBase();
}

void BoardProcedureHost::stopRecording()
{
    session_.recording().stopRecording();
}

QString BoardProcedureHost::keepIdentityInRecord()
{
    // Empty until a run has begun.
    return run_ ? run_->keepIdentityInRecord() : QString();
}

QString BoardProcedureHost::recordingFolder() const
{
    return dialogStartFolder(rememberedDialogFolder());
}
