// The procedure runner against the board simulator's generator run in
// process on a simulated clock: a short timed qualification passes on a good
// board, fails at accuracy with a gain error that no calibration step
// corrects, fails at response with a slow sensor, and stops with "could not
// be measured" when the port is lost. And the operator's part: confirm,
// mark, repeat, skip and abort, each recorded.

#include "ProcedureBench.h"
#include "procedure/ProcedureFile.h"
#include "procedure/ProcedureReport.h"
#include "procedure/ProcedureRunner.h"

#include <QTest>

using namespace procedure;

namespace {

Procedure load(const std::string& path)
{
    ProcedureOutcome outcome = readProcedureFile(path);
    if (const auto* error = std::get_if<ProcedureError>(&outcome))
        qFatal("%s", error->text().c_str());
    return std::get<Procedure>(std::move(outcome));
}

Procedure parsed(const char* text)
{
    ProcedureOutcome outcome = parseProcedure(text, "inline.toml");
    if (const auto* error = std::get_if<ProcedureError>(&outcome))
        qFatal("%s", error->text().c_str());
    return std::get<Procedure>(std::move(outcome));
}

// The schedule the timed procedure expects (see its file).
boardsim::GasSettings timedBench()
{
    boardsim::GasSettings gas;
    gas.schedule = {{0, 0}, {18, 5}, {30.5, 0}, {36.5, 5}};
    gas.errors.warmUpSeconds = 30;
    gas.breathing = boardsim::BreathRatio{1, 1};
    gas.breathingFromSeconds = 41;
    return gas;
}

int stepIndex(const Procedure& p, const std::string& kind)
{
    for (std::size_t i = 0; i < p.steps.size(); ++i) {
        if (p.steps[i].kind == kind)
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace

Q_DECLARE_METATYPE(procedure::Overall)
Q_DECLARE_METATYPE(procedure::StepState)

class TestProcedureRunner : public QObject {
    Q_OBJECT

private slots:
    void timedQualification_data();
    void timedQualification();
    void lastSwitchCloseToTheSpansEnd_data();
    void lastSwitchCloseToTheSpansEnd();
    void operatorChoicesAreRecorded();
    void abortKeepsWhatWasDone();
};

void TestProcedureRunner::timedQualification_data()
{
    QTest::addColumn<double>("gainError");
    QTest::addColumn<double>("riseMs");
    QTest::addColumn<double>("portLostAtS");
    QTest::addColumn<Overall>("overall");
    QTest::addColumn<QString>("troubleKind"); // the step that does not pass
    QTest::addColumn<QString>("reason");

    QTest::newRow("good board") << 0.0 << 100.0 << 0.0 << Overall::Passed << "" << "";
    QTest::newRow("gain error, no span calibration")
        << 20.0 << 100.0 << 0.0 << Overall::Failed << "accuracy" << "mmHg from the reference, more than ±";
    QTest::newRow("slow sensor") << 0.0 << 600.0 << 0.0 << Overall::Failed << "response" << "is over 300 ms";
    QTest::newRow("port lost during accuracy")
        << 0.0 << 100.0 << 26.0 << Overall::Incomplete << "accuracy" << "the port was lost";
}

void TestProcedureRunner::timedQualification()
{
    QFETCH(double, gainError);
    QFETCH(double, riseMs);
    QFETCH(double, portLostAtS);
    QFETCH(Overall, overall);
    QFETCH(QString, troubleKind);
    QFETCH(QString, reason);

    boardsim::GasSettings gas = timedBench();
    gas.errors.gainErrorPercent = gainError;
    gas.riseMs = riseMs;
    Bench bench(gas);
    ProcedureRunner runner(load(TALVO_TEST_PROCEDURES_DIR "/timed.toml"), bench, [&bench] { return bench.nowMs; });
    bench.runner = &runner;
    if (portLostAtS > 0) {
        bench.runUntil(static_cast<std::int64_t>(portLostAtS * 1000));
        bench.portLost = true;
        runner.linkLost("device removed");
    }
    bench.runUntil(120000);

    QVERIFY(runner.ended());
    const std::string report = reportText(runner, "bench");
    if (qEnvironmentVariableIsSet("SHOW_REPORT"))
        qInfo("%s", report.c_str());
    QVERIFY2(runner.overall() == overall, report.c_str());
    QCOMPARE(bench.sent.front(), std::string("Z"));
    QCOMPARE(runner.identity().serialNumber, std::string("SIM-0001"));
    const Procedure& p = runner.procedure();
    // Every step before the trouble passed or is done; with a gain error the
    // etCO2 of the respiration step is out too, so after it only the run's
    // verdict counts.
    for (std::size_t i = 0; i < p.steps.size(); ++i) {
        const StepRecord& r = runner.records()[i];
        if (QString::fromStdString(p.steps[i].kind) == troubleKind) {
            QVERIFY2(r.state == StepState::Failed || r.state == StepState::NotMeasurable, report.c_str());
            QVERIFY2(QString::fromStdString(r.attempts.back().reason).contains(reason), report.c_str());
            if (portLostAtS > 0) {
                QCOMPARE(r.state, StepState::NotMeasurable);
                QVERIFY(QString::fromStdString(report).contains("Stopped: the port was lost in step"));
                break; // nothing after it ran
            }
            if (overall == Overall::Failed)
                break;
        } else {
            QVERIFY2(r.state == StepState::Passed || r.state == StepState::Done, report.c_str());
        }
    }
    if (portLostAtS > 0) {
        QCOMPARE(runner.records().back().state, StepState::Pending);
        return;
    }

    // What was measured matches the simulated truth.
    const auto figure = [&](const std::string& kind, const std::string& name) {
        for (const Figure& f : runner.records()[static_cast<std::size_t>(stepIndex(p, kind))].attempts.back().figures) {
            if (f.name.starts_with(name))
                return f.value;
        }
        return std::nan("");
    };
    QVERIFY(std::abs(figure("accuracy", "etCO2") - 38.0 * (1 + gainError / 100)) < 1.0);
    QVERIFY(std::abs(figure("response", "fall 1 fall time") - riseMs) < riseMs * 0.25 + 25);
    QVERIFY(std::abs(figure("respiration", "counted rate") - 20) < 0.5);
    // Two gas switches, marked by the timer, are in the capture's markers.
    QCOMPARE(runner.run().markersS.size(), std::size_t(2));
}

void TestProcedureRunner::lastSwitchCloseToTheSpansEnd_data()
{
    QTest::addColumn<double>("riseMs");
    QTest::addColumn<StepState>("state");
    QTest::addColumn<QString>("reason");
    QTest::newRow("good sensor") << 100.0 << StepState::Passed << "";
    QTest::newRow("slow sensor") << 600.0 << StepState::Failed << "fall 2 fall time";
}

// A rig's timer switches the gas a little late, so the last switch comes
// 1.8 s before the timed span ends: a good sensor has settled by then, a
// slow one has not. The slow one must fail on its response time, not be
// "could not be measured" for want of the level after its last switch.
void TestProcedureRunner::lastSwitchCloseToTheSpansEnd()
{
    QFETCH(double, riseMs);
    QFETCH(StepState, state);
    QFETCH(QString, reason);
    const Procedure procedure = parsed(R"(
name = "Response"
version = "1"
[[steps]]
kind = "response"
switches = 2
interval = "4 s"
rise = "300 ms"
fall = "300 ms"
)");
    boardsim::GasSettings gas;
    gas.schedule = {{0, 0}, {2.3, 5}, {6.3, 0}};
    gas.riseMs = riseMs;
    Bench bench(gas);
    ProcedureRunner runner(procedure, bench, [&bench] { return bench.nowMs; });
    bench.runner = &runner;
    bench.runUntil(30000);

    QVERIFY(runner.ended());
    const StepAttempt& response = runner.records()[0].attempts.back();
    const std::string report = reportText(runner, "");
    QVERIFY2(runner.records()[0].state == state, report.c_str());
    QVERIFY2(QString::fromStdString(response.reason).contains(reason), report.c_str());
    // Both edges measured, near the simulated truth.
    int measured = 0;
    for (const Figure& f : response.figures) {
        if (f.name.ends_with("rise time") || f.name.ends_with("fall time")) {
            ++measured;
            QVERIFY2(std::abs(f.value - riseMs) < riseMs * 0.25 + 25, report.c_str());
        }
    }
    QCOMPARE(measured, 2);
}

void TestProcedureRunner::operatorChoicesAreRecorded()
{
    const Procedure procedure = parsed(R"(
name = "Operator"
version = "1"
[[steps]]
kind = "identity"
[[steps]]
kind = "instruct"
text = "Connect the zero gas"
[[steps]]
kind = "accuracy"
reference = "38 mmHg"
span = "3 s"
tolerance = "1 mmHg"
[[steps]]
kind = "instruct"
text = "Disconnect the gas"
wait = "2 s"
)");
    boardsim::GasSettings gas;
    gas.schedule = {{0, 5}};
    gas.errors.offsetMmhg = 5; // accuracy fails until the operator skips it
    Bench bench(gas);
    RunnerOptions options;
    options.askIdentity = true;
    options.pauseAfterTrouble = true;
    ProcedureRunner runner(procedure, bench, [&bench] { return bench.nowMs; }, options);
    bench.runner = &runner;

    bench.runUntil(1000);
    QCOMPARE(runner.currentStep(), 0);
    QVERIFY(runner.waitingForOperator());
    BoardIdentity id;
    id.serialNumber = "SN-7";
    runner.setIdentity(id);
    runner.next();
    QCOMPARE(runner.currentStep(), 1);
    bench.runUntil(5000);
    QCOMPARE(runner.currentStep(), 1); // the instruction waits however long it takes
    runner.next();
    QCOMPARE(runner.currentStep(), 2);
    QCOMPARE(*runner.secondsLeft(), 3.0);

    // The accuracy fails; the run waits; the operator repeats it, then skips it.
    bench.runUntil(9000);
    QVERIFY(runner.waitingAfterTrouble());
    QCOMPARE(runner.records()[2].state, StepState::Failed);
    runner.repeat();
    QCOMPARE(runner.records()[2].state, StepState::Running);
    bench.runUntil(13000);
    QVERIFY(runner.waitingAfterTrouble());
    runner.skip("the offset is known; the board goes back to the maker");
    QCOMPARE(runner.currentStep(), 3);
    bench.runUntil(20000);

    QVERIFY(runner.ended());
    QCOMPARE(runner.overall(), Overall::Incomplete);
    QCOMPARE(runner.identity().serialNumber, std::string("SN-7"));
    const StepRecord& accuracy = runner.records()[2];
    QCOMPARE(accuracy.state, StepState::Skipped);
    QCOMPARE(accuracy.attempts.size(), std::size_t(3));
    QCOMPARE(accuracy.attempts[0].state, StepState::Failed);
    QCOMPARE(accuracy.attempts[1].state, StepState::Failed);
    QCOMPARE(accuracy.attempts[2].reason, std::string("the offset is known; the board goes back to the maker"));
    const QString report = QString::fromStdString(reportText(runner, ""));
    QVERIFY(report.contains("attempt 2, failed"));
    QVERIFY(report.contains("skipped"));
}

void TestProcedureRunner::abortKeepsWhatWasDone()
{
    const Procedure procedure = parsed(R"(
name = "Abort"
version = "1"
[[steps]]
kind = "command"
command = "flow"
value = "150 ml/min"
[[steps]]
kind = "settle"
band = "0.5 mmHg"
hold = "2 s"
longest = "1 min"
[[steps]]
kind = "drift"
span = "1 min"
limit = "1 mmHg/h"
)");
    boardsim::GasSettings gas;
    gas.schedule = {{0, 5}};
    Bench bench(gas);
    ProcedureRunner runner(procedure, bench, [&bench] { return bench.nowMs; });
    bench.runner = &runner;
    bench.runUntil(10000);
    QCOMPARE(runner.currentStep(), 2);
    runner.abort("the gas ran out");

    QVERIFY(runner.ended());
    QCOMPARE(runner.overall(), Overall::Incomplete);
    QCOMPARE(bench.sent, std::vector<std::string>{"F2"});
    QCOMPARE(runner.records()[0].state, StepState::Done);
    QCOMPARE(runner.records()[1].state, StepState::Passed);
    QCOMPARE(runner.records()[2].state, StepState::NotMeasurable);
    QCOMPARE(runner.stopReason(), std::string("aborted in step 3 (Drift): the gas ran out"));
    QVERIFY(!runner.run().waveformMmhg.empty()); // the readings are all kept
}

QTEST_GUILESS_MAIN(TestProcedureRunner)
#include "test_procedure_runner.moc"
