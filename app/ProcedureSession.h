#pragma once
// A procedure runner on the board session: the runner reads every reading
// the session decodes, sends its commands and sets its markers through the
// session (so the capture records both), and learns of a lost port. Times
// are the session's clock. The identity the operator gives goes into the
// record of the capture being made.

#include "procedure/ProcedureLink.h"
#include "procedure/ProcedureRunner.h"

#include <QObject>

#include <memory>

class BoardSession;
struct LinkStatus;

class ProcedureSession final : public QObject, private procedure::ProcedureLink {
    Q_OBJECT
public:
    ProcedureSession(BoardSession& session, procedure::Procedure procedure, procedure::RunnerOptions options,
                     QObject* parent = nullptr);
    ~ProcedureSession() override;

    procedure::ProcedureRunner& runner() { return *runner_; }
    const procedure::ProcedureRunner& runner() const { return *runner_; }
    // Writes the identity the runner holds (board, operator, reference gas)
    // into the record of the capture being made, so its report shows them;
    // a field left empty leaves the record's as it is. Returns why it could
    // not, or an empty text (also where nothing is being recorded).
    QString keepIdentityInRecord();

    // Whether the board has sent anything since the session joined.
    bool boardHeard() const { return !runner_->run().waveformArrivalS.empty(); }

private:
    bool sendCommand(std::string_view text) override;
    void setMarker(const QString& text) override;
    void onStatus(const LinkStatus& status);

    BoardSession& session_;
    std::unique_ptr<procedure::ProcedureRunner> runner_;
};
