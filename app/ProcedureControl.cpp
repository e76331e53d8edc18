#include "app/ProcedureControl.h"

#include "app/ProcedureReportPdf.h"
#include "procedure/ProcedureFile.h"
#include "record/Recorder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {

constexpr int kTickMs = 100;

QString fromStd(const std::string& text)
{
    return QString::fromStdString(text);
}

ProcedureView::IdentityFields fieldsOf(const procedure::BoardIdentity& id)
{
    return {fromStd(id.serialNumber),     fromStd(id.firmware),         fromStd(id.hardwareRevision),
            fromStd(id.operatorName),     fromStd(id.gasConcentration), fromStd(id.gasCertificate)};
}

procedure::BoardIdentity identityOf(const ProcedureView::IdentityFields& f)
{
    return {f[0].toStdString(), f[1].toStdString(), f[2].toStdString(),
            f[3].toStdString(), f[4].toStdString(), f[5].toStdString()};
}

// A file name part from what the operator typed: letters, digits, '-' and '_'.
QString safeName(const QString& text)
{
    QString name = text;
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]+")), QStringLiteral("_"));
    return name.left(40);
}

} // namespace

ProcedureControl::ProcedureControl(ProcedureView& view, ProcedureHost& host, QObject* parent)
    : QObject(parent)
    , view_(view)
    , host_(host)
{
    ticker_.setInterval(kTickMs);
    connect(&ticker_, &QTimer::timeout, this, &ProcedureControl::tick);
}

ProcedureControl::~ProcedureControl()
{
    if (runner_)
        runner_->setObserver(nullptr);
}

QString ProcedureControl::shippedProcedures()
{
    const QString installed = QDir(QCoreApplication::applicationDirPath())
                                  .absoluteFilePath(QStringLiteral("../share/talvo-to-pc/procedures"));
    if (QDir(installed).exists())
        return QDir::cleanPath(installed);
    return QStandardPaths::locate(QStandardPaths::GenericDataLocation, QStringLiteral("talvo-to-pc/procedures"),
                                  QStandardPaths::LocateDirectory);
}

QString ProcedureControl::start(const QString& file)
{
    if (running())
        return tr("A procedure is running already.");
    procedure::ProcedureOutcome outcome = procedure::readProcedureFile(file.toStdString());
    if (const auto* error = std::get_if<procedure::ProcedureError>(&outcome))
        return tr("The procedure cannot be run:\n%1").arg(fromStd(error->text()));
    procedure::Procedure p = std::move(std::get<procedure::Procedure>(outcome));

    procedure::RunnerOptions options;
    options.askIdentity = true;
    options.pauseAfterTrouble = true;
    if (runner_)
        runner_->setObserver(nullptr);
    runner_ = &host_.beginRun(std::move(p), options);
    runner_->setObserver(this);
    recordingOurs_ = false;
    reportPath_.clear();

    const procedure::Procedure& shown = runner_->procedure();
    QStringList titles;
    for (const procedure::Step& step : shown.steps)
        titles << fromStd(step.title);
    view_.setProcedure(tr("%1, version %2").arg(fromStd(shown.name), fromStd(shown.version)), titles);
    view_.setVerdict({});
    view_.setRunning(true);
    view_.present();

    bool hasIdentity = false;
    for (const procedure::Step& step : shown.steps)
        hasIdentity = hasIdentity || std::holds_alternative<procedure::IdentityStep>(step.detail);
    if (!hasIdentity)
        startRecording();
    runner_->start();
    ticker_.start();
    refresh();
    return {};
}

void ProcedureControl::next()
{
    if (!runner_)
        return;
    procedure::ProcedureRunner& r = *runner_;
    if (r.started() && !r.ended() && !r.waitingAfterTrouble()
        && std::holds_alternative<procedure::IdentityStep>(r.procedure().steps[r.currentStep()].detail))
        r.setIdentity(identityOf(view_.identity()));
    r.next();
    refresh();
}

void ProcedureControl::repeat()
{
    if (runner_)
        runner_->repeat();
    refresh();
}

void ProcedureControl::skip(const QString& reason)
{
    if (runner_)
        runner_->skip(reason.toStdString());
    refresh();
}

void ProcedureControl::abort(const QString& reason)
{
    if (runner_)
        runner_->abort(reason.toStdString());
    refresh();
}

void ProcedureControl::startRecording()
{
    if (host_.isRecording())
        return; // the operator's own recording goes on, and holds the procedure
    const QString serial = safeName(fromStd(runner_->identity().serialNumber));
    const QString name = (serial.isEmpty() ? QStringLiteral("board") : serial) + QLatin1Char('-')
        + host_.now().toString(QStringLiteral("yyyyMMdd-HHmm"));
    const QString base = QDir(host_.recordingFolder()).absoluteFilePath(name);
    if (const QString why = host_.startRecording(base); !why.isEmpty()) {
        view_.warn(tr("The recording could not start: %1").arg(why));
        return;
    }
    recordingOurs_ = true;
}

void ProcedureControl::tick()
{
    if (!runner_)
        return;
    runner_->tick();
    refresh();
}

void ProcedureControl::refresh()
{
    if (!runner_)
        return;
    const procedure::ProcedureRunner& r = *runner_;
    const auto& records = r.records();
    for (std::size_t i = 0; i < records.size(); ++i)
        view_.setStepState(static_cast<int>(i), records[i].state == procedure::StepState::Pending
                                                       ? QString()
                                                       : fromStd(procedure::stateText(records[i].state)));
    if (r.ended()) {
        ticker_.stop();
        view_.setCurrentStep(-1);
        view_.hideIdentityForm();
        view_.setCountdown({}, {});
        view_.setRunning(false);
        return;
    }
    view_.setCurrentStep(r.currentStep());
    const procedure::Step& step = r.procedure().steps[static_cast<std::size_t>(r.currentStep())];
    view_.setCountdown(r.secondsLeft(), r.progress());
    const bool settling = std::holds_alternative<procedure::SettleStep>(step.detail);
    view_.setLevel(r.liveLevelMmhg(), settling ? std::optional<bool>(r.settled()) : std::nullopt);

    if (r.waitingAfterTrouble()) {
        const auto& attempt = records[static_cast<std::size_t>(r.currentStep())].attempts.back();
        view_.setInstruction(tr("%1: %2\n%3\nRepeat it, skip it, or go on.")
                                    .arg(fromStd(step.title), fromStd(procedure::stateText(attempt.state)),
                                         fromStd(attempt.reason)));
        view_.setNextAction(tr("&Go On"), true);
        return;
    }
    const bool identity = std::holds_alternative<procedure::IdentityStep>(step.detail);
    if (identity)
        view_.showIdentityForm(fieldsOf(r.identity()));
    else
        view_.hideIdentityForm();
    QString text = fromStd(step.title);
    if (const auto* instruct = std::get_if<procedure::InstructStep>(&step.detail))
        text = fromStd(instruct->text);
    else if (identity)
        text = tr("Enter the board's identity.");
    else if (const auto* response = std::get_if<procedure::ResponseStep>(&step.detail))
        text = response->intervalS ? tr("Gas switches by the timer: %1 of %2 so far.")
                                         .arg(r.switchesMarked())
                                         .arg(response->switches)
                                   : tr("Switch the gas and press Mark Switch at the moment: %1 of %2 so far.")
                                         .arg(r.switchesMarked())
                                         .arg(response->switches);
    view_.setInstruction(text);
    const bool marking = std::holds_alternative<procedure::ResponseStep>(step.detail);
    view_.setNextAction(marking ? tr("&Mark Switch") : tr("&Next"), r.waitingForOperator());
}

void ProcedureControl::stepEnded(int index, const procedure::StepAttempt& attempt)
{
    const procedure::Step& step = runner_->procedure().steps[static_cast<std::size_t>(index)];
    // Once the board is known its recording starts, named after it, and
    // the capture's record holds who and what was tested.
    if (std::holds_alternative<procedure::IdentityStep>(step.detail) && attempt.state == procedure::StepState::Done) {
        startRecording();
        if (const QString why = host_.keepIdentityInRecord(); !why.isEmpty())
            view_.warn(tr("The board's identity could not be kept with the recording: %1").arg(why));
    }
}

void ProcedureControl::runEnded(procedure::Overall overall)
{
    const procedure::ProcedureRunner& r = *runner_;
    const QString recording = host_.recordingBase();
    // Ours ends with the procedure, and the report reads all of it; the
    // operator's own goes on, so the report names it without reading it.
    if (recordingOurs_)
        host_.stopRecording();
    const QString base = !recording.isEmpty() ? recording
                                              : QDir(host_.recordingFolder())
                                                    .absoluteFilePath(QStringLiteral("procedure-")
                                                                      + host_.now().toString(
                                                                          QStringLiteral("yyyyMMdd-HHmm")));
    const QString capture = recordingOurs_ && !recording.isEmpty() ? Recorder::capturePath(recording) : QString();
    const QString note = !recording.isEmpty() && !recordingOurs_
        ? tr("%1, still being recorded").arg(QFileInfo(Recorder::capturePath(recording)).fileName())
        : QString();
    reportPath_ = procedureReportPath(base);
    const QString why = writeProcedureReport(r, capture, reportPath_, note);
    QString verdict = tr("Verdict: %1").arg(fromStd(procedure::overallText(overall)));
    if (!r.stopReason().empty())
        verdict += QStringLiteral(" \u2014 ") + fromStd(r.stopReason());
    verdict += why.isEmpty() ? tr("\nReport: %1").arg(reportPath_) : tr("\nThe report could not be written: %1").arg(why);
    if (!why.isEmpty())
        reportPath_.clear();
    view_.setVerdict(verdict);
    view_.setInstruction(tr("The procedure has ended."));
    if (!reportPath_.isEmpty())
        view_.showReport(reportPath_);
}
