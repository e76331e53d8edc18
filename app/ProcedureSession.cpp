/*
 * Puts a procedure runner on a board session for the session object's lifetime: the constructor
 * adds the runner as a reading consumer and watches the port's status, and the destructor removes
 * it again. Commands and markers the runner asks for go out through the session, and the session's
 * clock times it. keepIdentityInRecord copies the runner's identity into the capture record on
 * disk.
 */
#include "app/ProcedureSession.h"

#include "app/BoardSession.h"
#include "app/RecordingControl.h"
#include "record/CaptureRecordFile.h"
#include "record/Recorder.h"

namespace {

// An empty given value leaves the kept one as it was.
void take(QString& kept, const std::string& given)
{
    if (!given.empty())
        kept = QString::fromStdString(given);
}

} // namespace

ProcedureSession::ProcedureSession(BoardSession& session, procedure::Procedure procedure,
                                   procedure::RunnerOptions options, QObject* parent)
    : QObject(parent)
    , session_(session)
    , runner_(std::make_unique<procedure::ProcedureRunner>(
          std::move(procedure), static_cast<procedure::ProcedureLink&>(*this), [&session] { return session.nowMs(); }, options))
{
    session_.addReadingConsumer(*runner_);
    connect(&session_.connection(), &PortConnection::statusChanged, this, &ProcedureSession::onStatus);
}

ProcedureSession::~ProcedureSession()
{
    // Runs before runner_ is destroyed, so the session never holds a consumer that is gone.
    session_.removeReadingConsumer(*runner_);
}

bool ProcedureSession::sendCommand(std::string_view text)
{
    return session_.sendCommand(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
}

void ProcedureSession::setMarker(const QString& text)
{
    session_.pipeline().markerSet(text, session_.nowMs());
}

void ProcedureSession::onStatus(const LinkStatus& status)
{
    // Only a lost port reaches the runner, with the status's reason or, when it has none, its
    // text.
    if (status.state == LinkStatus::State::Lost)
        runner_->linkLost(status.reason.isEmpty() ? status.text().toStdString() : status.reason.toStdString());
}

QString ProcedureSession::keepIdentityInRecord()
{
    const QString base = session_.recording().recordingBase();
    if (base.isEmpty())
        return {};
    const procedure::BoardIdentity& id = runner_->identity();
    return changeCaptureRecord(Recorder::capturePath(base), [&id](CaptureRecord& record) {
               take(record.board.serialNumber, id.serialNumber);
               take(record.board.firmwareRevision, id.firmware);
               take(record.board.hardwareRevision, id.hardwareRevision);
               take(record.operatorName, id.operatorName);
               take(record.referenceGas.concentration, id.gasConcentration);
               take(record.referenceGas.certificate, id.gasCertificate);
           })
        .error;
}
