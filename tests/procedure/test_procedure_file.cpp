// Procedure files: a good file read into its steps, and bad files refused
// with the place and what is wrong.

#include "procedure/ProcedureFile.h"

#include <QTest>

using namespace procedure;

namespace {

// The header every case builds on: a name, a version and two parameters that steps may name with a
// leading dollar sign; its last line ends in a newline, so appended step text starts on a fresh
// line.
const char* const kHeader = R"(name = "Bench check"
version = "1.2"

[parameters]
reference = "5 %"
accuracy = "2 mmHg + 5 %"
)";

QString withHeader(const QString& steps)
{
    return QString::fromUtf8(kHeader) + steps;
}

// Returns a default-constructed error when the text parses, so a caller must check that the
// message is non-empty before trusting the fields.
ProcedureError errorOf(const QString& text)
{
    const ProcedureOutcome outcome = parseProcedure(text.toStdString(), "bench.toml");
    if (const auto* error = std::get_if<ProcedureError>(&outcome))
        return *error;
    return {};
}

} // namespace

class TestProcedureFile : public QObject {
    Q_OBJECT

private slots:
    void readsEveryStepKind();
    void refusesMistakes_data();
    void refusesMistakes();
    void shippedProceduresAreGood();
};

void TestProcedureFile::readsEveryStepKind()
{
    // Each step text begins with a newline, so the first step table opens one line below the
    // header.
    const QString text = withHeader(R"(
[[steps]]
kind = "identity"
serial = "SN-0042"
operator = "A. Tester"

[[steps]]
kind = "instruct"
text = "Connect the zero gas at 200 ml/min"

[[steps]]
kind = "instruct"
text = "Valves switch by timer"
wait = "1.5 min"

[[steps]]
kind = "command"
command = "flow"
value = "150 ml/min"

[[steps]]
kind = "command"
command = "o2"
value = "40 %"

[[steps]]
kind = "settle"
name = "Warm-up"
readout = "etco2"
band = "0.5 mmHg"
hold = "10 s"
longest = "15 min"

[[steps]]
kind = "accuracy"
reference = "$reference"
span = "30 s"
tolerance = "$accuracy"

[[steps]]
kind = "response"
switches = 4
interval = "20 s"
rise = "300 ms"

[[steps]]
kind = "respiration"
rate = "15 /min"
tolerance = "1 bpm"
span = "1 min"
etco2_reference = "38 mmHg"
etco2_tolerance = "2 mmHg"

[[steps]]
kind = "drift"
span = "10 min"
limit = "1 mmHg/h"
)");
    const ProcedureOutcome outcome = parseProcedure(text.toStdString(), "bench.toml");
    const auto* error = std::get_if<ProcedureError>(&outcome);
    // The error's full text is the failure message, so a rejected file shows where and why; on
    // success the message is empty.
    QVERIFY2(!error, error ? error->text().c_str() : "");
    // Reached only when no error was found, so this std::get cannot throw.
    const Procedure& p = std::get<Procedure>(outcome);
    QCOMPARE(p.name, std::string("Bench check"));
    QCOMPARE(p.version, std::string("1.2"));
    QCOMPARE(p.steps.size(), std::size_t(10));

    // An identity step with no name takes the title "Board identity"; the settle step below takes
    // its own name as the title.
    QCOMPARE(std::get<IdentityStep>(p.steps[0].detail).given.serialNumber, std::string("SN-0042"));
    QCOMPARE(p.steps[0].title, std::string("Board identity"));
    // An instruction without a wait needs the operator; one with a wait, such as step 2, runs by
    // itself.
    QVERIFY(p.steps[1].needsOperator());
    // Durations are held in seconds: 1.5 min gives 90, 15 min gives 900 and 10 min gives 600.
    QCOMPARE(*std::get<InstructStep>(p.steps[2].detail).waitS, 90.0);
    QVERIFY(!p.steps[2].needsOperator());
    // Commands are turned into the board's command text here: 150 ml/min gives "F2" and 40 % gives
    // "o4".
    QCOMPARE(std::get<CommandStep>(p.steps[3].detail).text, std::string("F2"));
    QCOMPARE(std::get<CommandStep>(p.steps[4].detail).text, std::string("o4"));
    const auto& settle = std::get<SettleStep>(p.steps[5].detail);
    QCOMPARE(p.steps[5].title, std::string("Warm-up"));
    QCOMPARE(settle.readout, std::string("etco2"));
    QCOMPARE(settle.bandMmhg, 0.5);
    QCOMPARE(settle.longestS, 900.0);
    const auto& accuracy = std::get<AccuracyStep>(p.steps[6].detail);
    // Both values come through parameters: "$reference" gives 5 %, and "$accuracy" ("2 mmHg + 5
    // %") gives the pair 2 and 5.
    QVERIFY((accuracy.reference == Co2Level{5, Co2Level::Unit::Percent}));
    QVERIFY((accuracy.tolerance == AccuracyTolerance{2, 5}));
    const auto& response = std::get<ResponseStep>(p.steps[7].detail);
    QCOMPARE(response.switches, 4);
    // "300 ms" is held as 0.3 s; with no fall limit in the file, fallLimitS stays empty.
    QCOMPARE(*response.riseLimitS, 0.3);
    QVERIFY(!response.fallLimitS);
    const auto& respiration = std::get<RespirationStep>(p.steps[8].detail);
    QCOMPARE(respiration.toleranceBpm, 1.0);
    QVERIFY((*respiration.etco2Reference == Co2Level{38, Co2Level::Unit::Mmhg}));
    QCOMPARE(std::get<DriftStep>(p.steps[9].detail).spanS, 600.0);
    // A drift step with no readout falls back to the waveform.
    QCOMPARE(std::get<DriftStep>(p.steps[9].detail).readout, std::string("waveform"));
}

void TestProcedureFile::refusesMistakes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("message");

    // The header takes lines 1 to 6; steps start on line 7.
    QTest::newRow("not TOML") << withHeader("\n[[steps]\nkind = \"drift\"\n") << 8 << 9 << "";
    QTest::newRow("unknown step kind") << withHeader("\n[[steps]]\nkind = \"calibrate\"\n") << 9 << 8
                                       << "step 1: unknown step kind 'calibrate'; the kinds are identity, instruct";
    QTest::newRow("tolerance without a unit")
        << withHeader("\n[[steps]]\nkind = \"accuracy\"\nreference = \"5 %\"\nspan = \"30 s\"\ntolerance = \"2 + 5 %\"\n")
        << 12 << 13 << "step 1 (accuracy): 'tolerance': '2 + 5 %': '2' has no unit";
    // A bare number is refused even where a unit would be clear, and the message suggests a value
    // written with its unit.
    QTest::newRow("number without a unit")
        << withHeader("\n[[steps]]\nkind = \"settle\"\nband = 0.5\nhold = \"10 s\"\nlongest = \"1 min\"\n") << 10 << 8
        << "'band': '0.5' has no unit; write e.g. '0.5 mmHg'";
    QTest::newRow("reference out of range")
        << withHeader("\n[[steps]]\nkind = \"accuracy\"\nreference = \"25 %\"\nspan = \"30 s\"\ntolerance = \"2 mmHg\"\n")
        << 10 << 13 << "'reference': the reference is out of range: more than 0 and at most 20 %";
    // A parameter that is out of range is reported where a step uses it: the reference line of the
    // step, column 13, where the value's quote begins.
    QTest::newRow("parameter out of range")
        << QString::fromUtf8(kHeader).replace("\"5 %\"", "\"200 mmHg\"")
               + "\n[[steps]]\nkind = \"accuracy\"\nreference = \"$reference\"\nspan = \"30 s\"\ntolerance = \"2 mmHg\"\n"
        << 10 << 13 << "at most 150 mmHg";
    QTest::newRow("parameter with a wrong unit")
        << QString::fromUtf8(kHeader).replace("\"5 %\"", "\"5 s\"")
               + "\n[[steps]]\nkind = \"accuracy\"\nreference = \"$reference\"\nspan = \"30 s\"\ntolerance = \"2 mmHg\"\n"
        << 5 << 13 << "'reference' (parameter 'reference'): '5 s': 's' is not a unit here";
    // A missing field is placed at the step's own table header, column 1.
    QTest::newRow("missing field") << withHeader("\n[[steps]]\nkind = \"drift\"\nspan = \"10 min\"\n") << 8 << 1
                                   << "step 1 (drift): the field 'limit' is missing";
    QTest::newRow("unknown field")
        << withHeader("\n[[steps]]\nkind = \"instruct\"\ntext = \"Go\"\nwiat = \"5 s\"\n") << 11 << 8
        << "step 1 (instruct): unknown field 'wiat'";
    QTest::newRow("no such parameter")
        << withHeader("\n[[steps]]\nkind = \"drift\"\nspan = \"$hold\"\nlimit = \"1 mmHg/h\"\n") << 10 << 8
        << "'span' names no parameter 'hold'";
    QTest::newRow("flow the board has not")
        << withHeader("\n[[steps]]\nkind = \"command\"\ncommand = \"flow\"\nvalue = \"120 ml/min\"\n") << 11 << 9
        << "'value' for 'flow' must be 60, 100 or 150 ml/min";
    QTest::newRow("unknown command")
        << withHeader("\n[[steps]]\nkind = \"command\"\ncommand = \"reset\"\n") << 10 << 11 << "unknown command 'reset'";
    QTest::newRow("no steps") << QString::fromUtf8(kHeader) << 0 << 0 << "the procedure has no steps";
    QTest::newRow("no name") << QString("version = \"1\"\n[[steps]]\nkind = \"drift\"\n") << 0 << 0
                             << "the field 'name' is missing";
    QTest::newRow("zero switches")
        << withHeader("\n[[steps]]\nkind = \"response\"\nswitches = 0\n") << 10 << 12 << "'switches' must be 1 to 100";
    QTest::newRow("readout not in mmHg")
        << withHeader("\n[[steps]]\nkind = \"drift\"\nreadout = \"temperature\"\nspan = \"1 h\"\nlimit = \"1 mmHg/h\"\n")
        << 10 << 11 << "'temperature' is not the waveform or a readout in mmHg";
}

void TestProcedureFile::refusesMistakes()
{
    QFETCH(QString, text);
    QFETCH(int, line);
    QFETCH(int, column);
    QFETCH(QString, message);

    const ProcedureError error = errorOf(text);
    const QString said = QString::fromStdString(error.text());
    // An empty message means parseProcedure returned a Procedure, so the bad text was accepted.
    QVERIFY2(!error.message.empty(), "the file was taken");
    QCOMPARE(error.file, std::string("bench.toml"));
    QVERIFY2(said.contains(message), qPrintable(said));
    // 0: wherever the file as a whole is placed.
    if (line > 0) {
        QCOMPARE(error.line, line);
        QCOMPARE(error.column, column);
        // The text starts with "file:line:column: " whenever a place is known.
        QVERIFY(said.startsWith(QString("bench.toml:%1:%2: ").arg(line).arg(column)));
    }
}

void TestProcedureFile::shippedProceduresAreGood()
{
    // TALVO_PROCEDURES_DIR is supplied by the build, so this reads the procedure file that ships
    // with the program and not a copy made for the test.
    const ProcedureOutcome outcome = readProcedureFile(TALVO_PROCEDURES_DIR "/default.toml");
    const auto* error = std::get_if<ProcedureError>(&outcome);
    QVERIFY2(!error, error ? error->text().c_str() : "");
    const Procedure& p = std::get<Procedure>(outcome);
    QStringList kinds;
    for (const Step& step : p.steps)
        kinds << QString::fromStdString(step.kind);
    // Every part of a qualification, in the order one is done.
    for (const char* kind : {"identity", "settle", "command", "accuracy", "response", "respiration", "drift"})
        QVERIFY2(kinds.contains(kind), kind);
    // indexOf finds the first step of each kind, so these checks compare only where each kind
    // first appears.
    QVERIFY(kinds.indexOf("command") < kinds.indexOf("accuracy"));
    QVERIFY(kinds.indexOf("accuracy") < kinds.indexOf("response"));
    QVERIFY(kinds.indexOf("respiration") < kinds.indexOf("drift"));

    const ProcedureOutcome missing = readProcedureFile("/nonexistent/x.toml");
    // A file that cannot be opened gets no line or column, so the text is just the path and the
    // message.
    QCOMPARE(std::get<ProcedureError>(missing).text(), std::string("/nonexistent/x.toml: cannot be read"));
}

QTEST_GUILESS_MAIN(TestProcedureFile)
#include "test_procedure_file.moc"
