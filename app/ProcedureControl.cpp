/*
 * Runs a procedure from the main window: the main window's procedureRequested leads to choose(),
 * which picks a .toml file for start(), and start() reads it into a ProcedureSession and shows a
 * ProcedureWindow beside the main window. A 100 ms timer ticks the runner, and refresh() redraws
 * the window after each tick and after each of the window's buttons calls the runner. The control
 * is the runner's observer: a completed identity step starts a recording named after the board, or
 * start() begins one at once when the procedure has no identity step. runEnded() stops a recording
 * this control started, writes the text report beside it and shows the verdict.
 */
#include "app/ProcedureControl.h"

#include "app/BoardSession.h"
#include "app/ProcedureSession.h"
#include "app/RecordingControl.h"
#include "procedure/ProcedureFile.h"
#include "procedure/ProcedureReport.h"
#include "ui/DialogFolders.h"
#include "ui/Form1.h"
#include "ui/ProcedureWindow.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QRegularExpression>
#include <QSaveFile>
#include <QScreen>
#include <QStandardPaths>

namespace {

// How often the runner's waits and spans are looked at while a run is going.
constexpr int kTickMs = 100;

QString fromStd(const std::string& text)
{
    return QString::fromStdString(text);
}

// The order of these six fields is the form's order, and identityOf reads them back by the same
// positions, so the two must change together.
ProcedureWindow::IdentityFields fieldsOf(const procedure::BoardIdentity& id)
{
    return {fromStd(id.serialNumber),     fromStd(id.firmware),         fromStd(id.hardwareRevision),
            fromStd(id.operatorName),     fromStd(id.gasConcentration), fromStd(id.gasCertificate)};
}

procedure::BoardIdentity identityOf(const ProcedureWindow::IdentityFields& f)
{
    return {f[0].toStdString(), f[1].toStdString(), f[2].toStdString(),
            f[3].toStdString(), f[4].toStdString(), f[5].toStdString()};
}

// A file name part from what the operator typed: letters, digits, '-' and '_'.
QString safeName(const QString& text)
{
    // Each run of other characters becomes one underscore, then the result is cut to 40
    // characters: "SN 42/A" gives "SN_42_A"; an empty serial stays empty, and startRecording then
    // uses "board".
    QString name = text;
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]+")), QStringLiteral("_"));
    return name.left(40);
}

} // namespace

// The timer is only started by start(); until then tick() is never called.
ProcedureControl::ProcedureControl(Form1& view, BoardSession& session, QObject* parent)
    : QObject(parent)
    , view_(view)
    , session_(session)
{
    ticker_.setInterval(kTickMs);
    connect(&ticker_, &QTimer::timeout, this, &ProcedureControl::tick);
    connect(&view_, &Form1::procedureRequested, this, &ProcedureControl::choose);
}

// The runner stops reporting to this control before it goes; the procedure window has the main
// window as parent, so without the delete it would outlive the control.
ProcedureControl::~ProcedureControl()
{
    if (run_)
        run_->runner().setObserver(nullptr);
    delete window_.data();
}

// Null until a first run is started; after a run ends, its runner is still returned.
const procedure::ProcedureRunner* ProcedureControl::runner() const
{
    return run_ ? &run_->runner() : nullptr;
}

QString ProcedureControl::shippedProcedures()
{
    // The installed layout beside the executable comes first: a program in <prefix>/bin finds
    // <prefix>/share/talvo-to-pc/procedures; otherwise the usual data folders are searched, and
    // locate gives an empty text when none holds one.
    const QString installed = QDir(QCoreApplication::applicationDirPath())
                                  .absoluteFilePath(QStringLiteral("../share/talvo-to-pc/procedures"));
    if (QDir(installed).exists())
        return QDir::cleanPath(installed);
    return QStandardPaths::locate(QStandardPaths::GenericDataLocation, QStringLiteral("talvo-to-pc/procedures"),
                                  QStandardPaths::LocateDirectory);
}

void ProcedureControl::choose()
{
    // While a run is going, the request brings its window forward instead of starting another.
    if (run_ && !run_->runner().ended()) {
        window_->raise();
        window_->activateWindow();
        return;
    }
    QString folder = shippedProcedures();
    if (folder.isEmpty())
        folder = dialogStartFolder(rememberedDialogFolder());
    const QString file = QFileDialog::getOpenFileName(&view_, tr("Run Procedure"), folder,
                                                      tr("Procedures (*.toml);;All files (*)"));
    if (file.isEmpty())
        return;
    // A file that cannot be run is told in a warning; choosing nothing does nothing.
    if (const QString why = start(file); !why.isEmpty())
        view_.showWarning(tr("Run Procedure"), why);
}

QString ProcedureControl::start(const QString& file)
{
    if (run_ && !run_->runner().ended())
        return tr("A procedure is running already.");
    procedure::ProcedureOutcome outcome = procedure::readProcedureFile(file.toStdString());
    // The outcome holds either the read procedure or the error that stops it.
    if (const auto* error = std::get_if<procedure::ProcedureError>(&outcome))
        return tr("The procedure cannot be run:\n%1").arg(fromStd(error->text()));
    procedure::Procedure p = std::move(std::get<procedure::Procedure>(outcome));

    procedure::RunnerOptions options;
    options.askIdentity = true;
    options.pauseAfterTrouble = true;
    // The previous run is destroyed by the assignment below, so it stops reporting here first.
    if (run_)
        run_->runner().setObserver(nullptr);
    run_ = std::make_unique<ProcedureSession>(session_, std::move(p), options);
    run_->runner().setObserver(this);
    // The previous run's recording and report belong to it and are forgotten.
    recordingOurs_ = false;
    recordingBase_.clear();
    reportPath_.clear();

    // The window is made once and reused by later runs, so its buttons are connected only once.
    if (!window_) {
        window_ = new ProcedureWindow(&view_);
        connect(window_, &ProcedureWindow::nextRequested, this, [this] {
            if (!run_)
                return;
            procedure::ProcedureRunner& r = run_->runner();
            // Next on an identity step first hands the runner what the operator typed; while a run
            // waits after trouble, Next just goes on.
            if (r.started() && !r.ended() && !r.waitingAfterTrouble()
                && std::holds_alternative<procedure::IdentityStep>(r.procedure().steps[r.currentStep()].detail))
                r.setIdentity(identityOf(window_->identity()));
            r.next();
            refresh();
        });
        connect(window_, &ProcedureWindow::repeatRequested, this, [this] {
            if (run_)
                run_->runner().repeat();
            refresh();
        });
        connect(window_, &ProcedureWindow::skipRequested, this, [this](const QString& reason) {
            if (run_)
                run_->runner().skip(reason.toStdString());
            refresh();
        });
        connect(window_, &ProcedureWindow::abortRequested, this, [this](const QString& reason) {
            if (run_)
                run_->runner().abort(reason.toStdString());
            refresh();
        });
    }
    const procedure::Procedure& shown = run_->runner().procedure();
    QStringList titles;
    for (const procedure::Step& step : shown.steps)
        titles << fromStd(step.title);
    window_->setProcedure(tr("%1, version %2").arg(fromStd(shown.name), fromStd(shown.version)), titles);
    window_->setRunning(true);
    // Beside the main window, which stays as it is.
    QPoint at = view_.frameGeometry().topRight() + QPoint(8, 0);
    if (const QScreen* screen = view_.screen()) {
        const QRect room = screen->availableGeometry();
        at.setX(std::max(room.left(), std::min(at.x(), room.right() - window_->frameGeometry().width())));
        at.setY(std::max(room.top(), std::min(at.y(), room.bottom() - window_->frameGeometry().height())));
    }
    window_->move(at);
    window_->show();
    window_->raise();

    // Without an identity step the recording starts at once, named "board-" and the date; with
    // one, stepEnded() starts it.
    bool hasIdentity = false;
    for (const procedure::Step& step : shown.steps)
        hasIdentity = hasIdentity || std::holds_alternative<procedure::IdentityStep>(step.detail);
    if (!hasIdentity)
        startRecording();
    run_->runner().start();
    ticker_.start();
    refresh();
    return {};
}

void ProcedureControl::startRecording()
{
    // A recording already running is the operator's: recordingOurs_ stays false, so runEnded()
    // leaves it going and writes the report beside it.
    if (session_.recording().isRecording())
        return; // the operator's own recording goes on, and holds the procedure
    const QString serial = safeName(fromStd(run_->runner().identity().serialNumber));
    const QString name = (serial.isEmpty() ? QStringLiteral("board") : serial) + QLatin1Char('-')
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmm"));
    const QString base = QDir(dialogStartFolder(rememberedDialogFolder())).absoluteFilePath(name);
    // The procedure goes on without a recording when it cannot start.
    if (const QString why = session_.recording().startRecording(base); !why.isEmpty()) {
        view_.showWarning(tr("Run Procedure"), tr("The recording could not start: %1").arg(why));
        return;
    }
    recordingOurs_ = true;
    recordingBase_ = base;
}

void ProcedureControl::tick()
{
    if (!run_)
        return;
    run_->runner().tick();
    refresh();
}

void ProcedureControl::refresh()
{
    if (!run_ || !window_)
        return;
    const procedure::ProcedureRunner& r = run_->runner();
    const auto& records = r.records();
    // A pending step shows no state text.
    for (std::size_t i = 0; i < records.size(); ++i)
        window_->setStepState(static_cast<int>(i), records[i].state == procedure::StepState::Pending
                                                       ? QString()
                                                       : fromStd(procedure::stateText(records[i].state)));
    // An ended run clears the current step, form and countdown, stops the timer and takes the
    // window out of its running state.
    if (r.ended()) {
        ticker_.stop();
        window_->setCurrentStep(-1);
        window_->hideIdentityForm();
        window_->setCountdown({}, {});
        window_->setRunning(false);
        return;
    }
    window_->setCurrentStep(r.currentStep());
    const procedure::Step& step = r.procedure().steps[static_cast<std::size_t>(r.currentStep())];
    window_->setCountdown(r.secondsLeft(), r.progress());
    const bool settling = std::holds_alternative<procedure::SettleStep>(step.detail);
    // Whether the level has settled is shown only on a settle step.
    window_->setLevel(r.liveLevelMmhg(), settling ? std::optional<bool>(r.settled()) : std::nullopt);

    // After trouble the window shows the last attempt's state and reason, and Next becomes Go On
    // and is enabled.
    if (r.waitingAfterTrouble()) {
        const auto& attempt = records[static_cast<std::size_t>(r.currentStep())].attempts.back();
        window_->setInstruction(tr("%1: %2\n%3\nRepeat it, skip it, or go on.")
                                    .arg(fromStd(step.title), fromStd(procedure::stateText(attempt.state)),
                                         fromStd(attempt.reason)));
        window_->setNextAction(tr("&Go On"), true);
        return;
    }
    const bool identity = std::holds_alternative<procedure::IdentityStep>(step.detail);
    // The identity form is shown only while the window is visible.
    if (identity && window_->isVisible())
        window_->showIdentityForm(fieldsOf(r.identity()));
    else
        window_->hideIdentityForm();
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
    window_->setInstruction(text);
    const bool marking = std::holds_alternative<procedure::ResponseStep>(step.detail);
    // Next is enabled only while the runner waits for the operator.
    window_->setNextAction(marking ? tr("&Mark Switch") : tr("&Next"), r.waitingForOperator());
}

// Only an identity step that ends Done starts the recording; a skipped or failed one starts none.
void ProcedureControl::stepEnded(int index, const procedure::StepAttempt& attempt)
{
    const procedure::Step& step = run_->runner().procedure().steps[static_cast<std::size_t>(index)];
    // Once the board is known its recording starts, named after it.
    if (std::holds_alternative<procedure::IdentityStep>(step.detail) && attempt.state == procedure::StepState::Done)
        startRecording();
}

void ProcedureControl::runEnded(procedure::Overall overall)
{
    const procedure::ProcedureRunner& r = run_->runner();
    // Read before the stop below, while the recording is still going.
    QString capture = session_.recording().recordingBase();
    if (recordingOurs_)
        session_.recording().stopRecording();
    // With no recording the report is named "procedure-" with the date, in the remembered dialog
    // folder.
    const QString base = !capture.isEmpty() ? capture
                                            : QDir(dialogStartFolder(rememberedDialogFolder()))
                                                  .absoluteFilePath(QStringLiteral("procedure-")
                                                                    + QDateTime::currentDateTime().toString(
                                                                        QStringLiteral("yyyyMMdd-HHmm")));
    reportPath_ = base + QStringLiteral(".procedure.txt");
    QSaveFile file(reportPath_);
    const std::string text = procedure::reportText(r, capture.toStdString());
    // Each part is tried only when the one before succeeded, so commit() replaces the file only
    // when all of the text went into it.
    const bool written = file.open(QIODevice::WriteOnly | QIODevice::Text)
        && file.write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size())
        && file.commit();
    QString verdict = tr("Verdict: %1").arg(fromStd(procedure::overallText(overall)));
    // The reason the run stopped, when there is one, follows the verdict after a dash.
    if (!r.stopReason().empty())
        verdict += QStringLiteral(" \u2014 ") + fromStd(r.stopReason());
    verdict += written ? tr("\nReport: %1").arg(reportPath_) : tr("\nThe report could not be written to %1: %2")
                                                                   .arg(reportPath_, file.errorString());
    // An empty path tells reportPath() callers that no report was written.
    if (!written)
        reportPath_.clear();
    if (window_) {
        window_->setVerdict(verdict);
        window_->setInstruction(tr("The procedure has ended."));
    }
}
