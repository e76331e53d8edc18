// The procedure window's controller, through its view, on the simulated
// bench with a simulated clock: the steps with their state, the instruction,
// what Next does, Repeat, Skip with a reason and Abort with one, each
// recorded; the recording starting once the board is known (named after its
// serial number and the date, in the recording folder) and stopping with
// the procedure; the PDF report written beside it and shown, with the
// verdict on screen. And the real window, offscreen.

#include "ProcedureBench.h"
#include "app/ProcedureControl.h"
#include "app/ProcedureHost.h"
#include "ui/ProcedureWindow.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace procedure;

namespace {

// Shows nothing: keeps what it was told.
class FakeView final : public ProcedureView {
public:
    void setProcedure(const QString& t, const QStringList& s) override
    {
        title = t;
        steps = s;
        states = QStringList(s.size(), QString());
    }
    void setStepState(int index, const QString& state) override { states[index] = state; }
    void setCurrentStep(int index) override { current = index; }
    void setInstruction(const QString& text) override { instruction = text; }
    void setCountdown(std::optional<double> s, std::optional<double> f) override
    {
        secondsLeft = s;
        fraction = f;
    }
    void setLevel(std::optional<double> mmhg, std::optional<bool>) override { level = mmhg; }
    void showIdentityForm(const IdentityFields& given) override
    {
        if (!identityShown)
            typed = given;
        identityShown = true;
    }
    void hideIdentityForm() override { identityShown = false; }
    IdentityFields identity() const override { return typed; }
    void setNextAction(const QString& caption, bool enabled) override
    {
        nextCaption = caption;
        nextEnabled = enabled;
    }
    void setRunning(bool r) override { running = r; }
    void setVerdict(const QString& text) override { verdict = text; }
    void present() override { ++presented; }
    void warn(const QString& text) override { warnings << text; }
    void showReport(const QString& path) override { shownReport = path; }

    QString title;
    QStringList steps;
    QStringList states;
    int current = -2;
    QString instruction;
    std::optional<double> secondsLeft;
    std::optional<double> fraction;
    std::optional<double> level;
    bool identityShown = false;
    IdentityFields typed;
    QString nextCaption;
    bool nextEnabled = false;
    bool running = false;
    QString verdict;
    int presented = 0;
    QStringList warnings;
    QString shownReport;
};

// The bench as the program around the controller: the runner on the
// simulated board, a recording that only notes its start and stop, a fixed
// wall clock.
class BenchHost final : public ProcedureHost {
public:
    BenchHost(const boardsim::GasSettings& gas, QString folder)
        : bench(gas)
        , folder_(std::move(folder))
    {
    }
    ProcedureRunner& beginRun(Procedure procedure, RunnerOptions options) override
    {
        runner = std::make_unique<ProcedureRunner>(std::move(procedure), bench, [this] { return bench.nowMs; },
                                                   options);
        bench.runner = runner.get();
        return *runner;
    }
    bool isRecording() const override { return !base_.isEmpty(); }
    QString startRecording(const QString& base) override
    {
        base_ = base;
        started << base;
        return {};
    }
    QString recordingBase() const override { return base_; }
    void stopRecording() override
    {
        stopped << base_;
        base_.clear();
    }
    QString keepIdentityInRecord() override
    {
        keptFor << base_ + QLatin1Char(' ') + QString::fromStdString(runner->identity().serialNumber);
        return {};
    }
    QString recordingFolder() const override { return folder_; }
    QDateTime now() const override { return QDateTime(QDate(2026, 12, 14), QTime(9, 30)); }

    // The board runs on for `ms`, and the controller looks at it.
    void runFor(ProcedureControl& control, std::int64_t ms)
    {
        bench.runUntil(bench.nowMs + ms);
        control.tick();
    }

    Bench bench;
    std::unique_ptr<ProcedureRunner> runner;
    QStringList started;
    QStringList stopped;
    QStringList keptFor; // the recording and serial number each identity was kept with

private:
    QString folder_;
    QString base_;
};

QString written(const QTemporaryDir& dir, const char* text)
{
    const QString path = dir.filePath(QStringLiteral("procedure.toml"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) < 0)
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// A PDF's text as pdftotext reads it, each run of spaces and line breaks one space.
QString pdfText(const QString& pdf)
{
    QProcess reader;
    reader.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!reader.waitForFinished(30'000))
        return {};
    return QString::fromUtf8(reader.readAllStandardOutput()).simplified();
}

boardsim::GasSettings referenceGas(double offsetMmhg)
{
    boardsim::GasSettings gas;
    gas.schedule = {{0, 5}};
    gas.errors.offsetMmhg = offsetMmhg;
    return gas;
}

} // namespace

class TestProcedureControl : public QObject {
    Q_OBJECT
private slots:
    void operatorTakesTheBoardThroughIt();
    void repeatSkipAndAbortAreRecorded();
    void theWindowShowsAndAsks();
};

void TestProcedureControl::operatorTakesTheBoardThroughIt()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = written(dir, R"(
name = "Bench check"
version = "2"
[[steps]]
kind = "identity"
operator = "Ann"
[[steps]]
kind = "instruct"
text = "Connect the reference gas"
[[steps]]
kind = "accuracy"
reference = "38 mmHg"
span = "3 s"
tolerance = "3 mmHg"
[[steps]]
kind = "instruct"
text = "Disconnect the gas"
wait = "2 s"
)");
    BenchHost host(referenceGas(0), dir.path());
    FakeView view;
    ProcedureControl control(view, host);
    QCOMPARE(control.start(file), QString());

    QCOMPARE(view.title, QStringLiteral("Bench check, version 2"));
    QCOMPARE(view.steps.size(), 4);
    QCOMPARE(view.presented, 1);
    QVERIFY(view.running);
    // The identity is asked for, filled with what the file gives; nothing records yet.
    QCOMPARE(view.current, 0);
    QVERIFY(view.identityShown);
    QCOMPARE(view.typed[3], QStringLiteral("Ann"));
    QCOMPARE(view.instruction, QStringLiteral("Enter the board's identity."));
    QCOMPARE(view.nextCaption, QStringLiteral("&Next"));
    QVERIFY(view.nextEnabled);
    QVERIFY(host.started.isEmpty());
    QCOMPARE(control.start(file), QStringLiteral("A procedure is running already."));

    // Next takes the identity; the recording starts, named after the board.
    view.typed[0] = QStringLiteral("SN/7 b");
    control.next();
    QCOMPARE(host.runner->identity().serialNumber, std::string("SN/7 b"));
    QCOMPARE(host.started, QStringList{QDir(dir.path()).filePath(QStringLiteral("SN_7_b-20261214-0930"))});
    // ... and the identity goes into that recording's record.
    QCOMPARE(host.keptFor, QStringList{host.started.front() + QStringLiteral(" SN/7 b")});
    QCOMPARE(view.states[0], QStringLiteral("done"));
    QVERIFY(!view.identityShown);
    QCOMPARE(view.current, 1);
    QCOMPARE(view.instruction, QStringLiteral("Connect the reference gas"));

    // An instruction without a wait waits for Next however long it takes.
    host.runFor(control, 4000);
    QCOMPARE(view.current, 1);
    QVERIFY(view.nextEnabled);
    control.next();
    QCOMPARE(view.current, 2);
    QCOMPARE(view.states[1], QStringLiteral("done"));
    QCOMPARE(view.states[2], QStringLiteral("running"));
    QVERIFY(!view.nextEnabled); // the span runs by itself
    QCOMPARE(view.secondsLeft, std::optional<double>(3.0));
    host.runFor(control, 1500);
    QVERIFY(view.fraction && *view.fraction > 0.3 && *view.fraction < 0.7);
    QVERIFY(view.level && std::abs(*view.level - 38) < 2);

    host.runFor(control, 2000);
    QCOMPARE(view.states[2], QStringLiteral("passed"));
    QCOMPARE(view.current, 3);
    QCOMPARE(view.instruction, QStringLiteral("Disconnect the gas"));
    host.runFor(control, 2500);

    // The end: the recording stops, the report is written beside it and shown.
    const QString base = host.started.front();
    QCOMPARE(host.stopped, QStringList{base});
    QVERIFY(!view.running);
    QCOMPARE(view.current, -1);
    QCOMPARE(view.instruction, QStringLiteral("The procedure has ended."));
    const QString pdf = base + QStringLiteral(".report.pdf");
    QVERIFY2(view.verdict.startsWith(QStringLiteral("Verdict: passed\nReport: ") + pdf), qPrintable(view.verdict));
    QCOMPARE(control.reportPath(), pdf);
    QCOMPARE(view.shownReport, pdf);
    const QString text = pdfText(pdf);
    for (const char* shown : {"Overall verdict: passed", "Board identity (identity) done",
                              "Accuracy (accuracy) passed", "Board serial number SN/7 b", "Operator Ann"})
        QVERIFY2(text.contains(QLatin1String(shown)), qPrintable(text));
    QVERIFY(view.warnings.isEmpty());
}

void TestProcedureControl::repeatSkipAndAbortAreRecorded()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = written(dir, R"(
name = "Trouble"
version = "1"
[[steps]]
kind = "accuracy"
reference = "38 mmHg"
span = "3 s"
tolerance = "1 mmHg"
[[steps]]
kind = "instruct"
text = "Change the cylinder"
[[steps]]
kind = "instruct"
text = "Wait for the gas"
wait = "5 s"
)");
    BenchHost host(referenceGas(5), dir.path()); // the accuracy fails
    FakeView view;
    ProcedureControl control(view, host);
    QCOMPARE(control.start(file), QString());
    // No identity step: the recording starts with the procedure.
    QCOMPARE(host.started, QStringList{QDir(dir.path()).filePath(QStringLiteral("board-20261214-0930"))});

    // A failed step waits for the operator, and says why.
    host.runFor(control, 4000);
    QCOMPARE(view.states[0], QStringLiteral("failed"));
    QCOMPARE(view.current, 0);
    QVERIFY2(view.instruction.startsWith(QStringLiteral("Accuracy: failed\n")), qPrintable(view.instruction));
    QVERIFY(view.instruction.endsWith(QStringLiteral("Repeat it, skip it, or go on.")));
    QCOMPARE(view.nextCaption, QStringLiteral("&Go On"));
    QVERIFY(view.nextEnabled);

    // Repeat runs it again; it fails again; Skip goes on with the reason.
    control.repeat();
    QCOMPARE(view.states[0], QStringLiteral("running"));
    host.runFor(control, 4000);
    QCOMPARE(view.states[0], QStringLiteral("failed"));
    control.skip(QStringLiteral("the offset is known"));
    QCOMPARE(view.states[0], QStringLiteral("skipped"));
    QCOMPARE(view.current, 1);
    QCOMPARE(view.instruction, QStringLiteral("Change the cylinder"));
    const StepRecord& accuracy = host.runner->records()[0];
    QCOMPARE(accuracy.attempts.size(), std::size_t(3));
    QCOMPARE(accuracy.attempts[2].reason, std::string("the offset is known"));

    // Abort stops it where it is, with the reason; all is kept and reported.
    control.abort(QStringLiteral("the gas ran out"));
    QCOMPARE(host.runner->records()[1].state, StepState::NotMeasurable);
    QCOMPARE(host.runner->records()[2].state, StepState::Pending);
    QCOMPARE(host.stopped, host.started);
    QVERIFY(!view.running);
    QVERIFY2(view.verdict.startsWith(QStringLiteral(
                 "Verdict: incomplete \u2014 aborted in step 2 (Instruction): the gas ran out\nReport: ")),
             qPrintable(view.verdict));
    const QString text = pdfText(host.started.front() + QStringLiteral(".report.pdf"));
    for (const char* shown : {"Overall verdict: incomplete",
                              "The procedure stopped early: aborted in step 2 (Instruction): the gas ran out",
                              "Accuracy (accuracy) skipped", "the offset is known",
                              "earlier attempt attempt 1: failed", "earlier attempt attempt 2: failed"})
        QVERIFY2(text.contains(QLatin1String(shown)), qPrintable(text.mid(text.indexOf(QLatin1String("Procedure")))));

    // A new run may start once this one has ended; its report never replaces the last.
    QCOMPARE(control.start(file), QString());
    QVERIFY(view.verdict.isEmpty());
    QVERIFY(view.running);
}

void TestProcedureControl::theWindowShowsAndAsks()
{
    ProcedureWindow window;
    window.setProcedure(QStringLiteral("Bench check, version 2"), {QStringLiteral("Warm-up"), QStringLiteral("Accuracy")});
    window.setStepState(0, QStringLiteral("passed"));
    window.setStepState(1, QStringLiteral("running"));
    window.setStepState(1, QStringLiteral("failed"));
    auto* steps = window.findChild<QListWidget*>(QStringLiteral("procedureSteps"));
    QVERIFY(steps);
    QCOMPARE(steps->item(0)->text(), QStringLiteral("1. Warm-up \u2014 passed"));
    QCOMPARE(steps->item(1)->text(), QStringLiteral("2. Accuracy \u2014 failed"));
    window.setCurrentStep(1);
    QVERIFY(steps->item(1)->font().bold());
    QVERIFY(!steps->item(0)->font().bold());

    // The identity form: filled once, what is typed is given back trimmed.
    window.showIdentityForm({QStringLiteral("SN-1"), {}, {}, QStringLiteral("Ann"), {}, {}});
    const QList<QLineEdit*> fields = window.findChildren<QLineEdit*>();
    QCOMPARE(fields.size(), 6);
    QCOMPARE(window.identity()[0], QStringLiteral("SN-1"));
    fields[0]->setText(QStringLiteral("  SN-2 "));
    window.showIdentityForm({QStringLiteral("SN-1"), {}, {}, {}, {}, {}});
    QCOMPARE(window.identity()[0], QStringLiteral("SN-2"));
    QCOMPARE(window.identity()[3], QStringLiteral("Ann"));

    // Next says what it does and asks for it; Repeat too; an ended run takes no more.
    auto* next = window.findChild<QPushButton*>(QStringLiteral("procedureNext"));
    auto* repeat = window.findChild<QPushButton*>(QStringLiteral("procedureRepeat"));
    QVERIFY(next && repeat);
    window.setRunning(true);
    window.setNextAction(QStringLiteral("&Mark Switch"), true);
    QCOMPARE(next->text(), QStringLiteral("&Mark Switch"));
    QSignalSpy nexts(&window, &ProcedureWindow::nextRequested);
    QSignalSpy repeats(&window, &ProcedureWindow::repeatRequested);
    QTest::mouseClick(next, Qt::LeftButton);
    QTest::mouseClick(repeat, Qt::LeftButton);
    QCOMPARE(nexts.size(), 1);
    QCOMPARE(repeats.size(), 1);
    window.setRunning(false);
    for (const char* name : {"procedureNext", "procedureRepeat", "procedureSkip", "procedureAbort"})
        QVERIFY(!window.findChild<QPushButton*>(QLatin1String(name))->isEnabled());
}

QTEST_MAIN(TestProcedureControl)
#include "test_procedure_control.moc"
