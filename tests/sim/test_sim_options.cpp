// The simulator's command line: what it accepts and how it refuses the rest.

#include "board_sim/SimOptions.h"

#include <QTest>

using boardsim::LineKind;
using boardsim::OptionsOutcome;
using boardsim::parseOptions;

namespace {

// QString::toStdString gives UTF-8, so non-ASCII text such as the euro sign reaches the parser as
// multi-byte UTF-8.
std::vector<std::string> toArgs(const QStringList& list)
{
    std::vector<std::string> args;
    for (const QString& s : list)
        args.push_back(s.toStdString());
    return args;
}

} // namespace

// Tests parseOptions on argument lists without starting a process: accepted lines, refused lines
// with their messages, and the gas settings.
class TestSimOptions : public QObject {
    Q_OBJECT

private slots:
    void acceptsGoodCommandLines();
    void refusesBadCommandLines_data();
    void refusesBadCommandLines();
    void gasWork();
};

void TestSimOptions::acceptsGoodCommandLines()
{
    // With only --pty given, every other option keeps its default: 15 breaths a minute, not fast,
    // no run length or byte limit, and no error text.
    const OptionsOutcome defaults = parseOptions(toArgs({"--pty", "/tmp/COM1"}));
    QCOMPARE(defaults.kind, OptionsOutcome::Kind::Run);
    QCOMPARE(defaults.options.lineKind, LineKind::Pty);
    QCOMPARE(defaults.options.path, std::string("/tmp/COM1"));
    QCOMPARE(defaults.options.breathsPerMinute, 15);
    QVERIFY(!defaults.options.fast && !defaults.options.seconds && !defaults.options.byteLimit);
    QVERIFY(defaults.options.errorText.empty());

    // Mixes the --opt=value and --opt value forms.
    const OptionsOutcome all = parseOptions(toArgs({"--device=/dev/ttyS0", "--rr", "12", "--error", "Pump \u20AC",
                                                    "--fast", "--seconds", "1.5", "--bytes=1000", "--seed", "7"}));
    QCOMPARE(all.kind, OptionsOutcome::Kind::Run);
    QCOMPARE(all.options.lineKind, LineKind::Device);
    QCOMPARE(all.options.path, std::string("/dev/ttyS0"));
    QCOMPARE(all.options.breathsPerMinute, 12);
    // The euro sign arrives as UTF-8 and is stored as the single byte 0x80.
    QCOMPARE(all.options.errorText, std::string("Pump \x80"));
    QVERIFY(all.options.fast);
    // seconds, byteLimit and seed are optionals, dereferenced here only because they were given.
    QCOMPARE(*all.options.seconds, 1.5);
    QCOMPARE(*all.options.byteLimit, std::uint64_t(1000));
    QCOMPARE(*all.options.seed, std::uint32_t(7));

    // Help and version win over the rest of the line, even after a valid --pty and before an
    // unknown option such as --bogus.
    QCOMPARE(parseOptions(toArgs({"--help"})).kind, OptionsOutcome::Kind::Help);
    QCOMPARE(parseOptions(toArgs({"--pty", "x", "-h"})).kind, OptionsOutcome::Kind::Help);
    QCOMPARE(parseOptions(toArgs({"--version"})).kind, OptionsOutcome::Kind::Version);
    QCOMPARE(parseOptions(toArgs({"--pty", "x", "--version", "--bogus"})).kind, OptionsOutcome::Kind::Version);
}

void TestSimOptions::refusesBadCommandLines_data()
{
    // The error column is a substring the parser's message must contain, not the whole message.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("error");

    // An empty line is refused because one of --pty and --device is needed.
    QTest::newRow("nothing") << QStringList{} << "give --pty PATH or --device PATH";
    QTest::newRow("both lines") << QStringList{"--pty", "a", "--device", "b"} << "not both";
    QTest::newRow("unknown option") << QStringList{"--pty", "a", "--baud", "9600"} << "unknown option '--baud'";
    QTest::newRow("stray argument") << QStringList{"--pty", "a", "b"} << "unexpected argument 'b'";
    QTest::newRow("missing path") << QStringList{"--pty"} << "option --pty needs a value";
    // A following option is never taken as a value, so --rr still lacks one.
    QTest::newRow("option as value") << QStringList{"--pty", "a", "--rr", "--fast"} << "option --rr needs a value";
    // The rate must be a whole number between 4 and 60 inclusive, so 3 and 61 are both refused.
    QTest::newRow("rate not a number") << QStringList{"--pty", "a", "--rr", "15x"} << "'15x' is not a whole number";
    QTest::newRow("rate too low") << QStringList{"--pty", "a", "--rr", "3"} << "outside 4..60";
    QTest::newRow("rate too high") << QStringList{"--pty", "a", "--rr", "61"} << "outside 4..60";
    // Run length and byte limit must be above zero, and the seed cannot be negative.
    QTest::newRow("zero seconds") << QStringList{"--pty", "a", "--seconds", "0"} << "not a positive number";
    QTest::newRow("zero bytes") << QStringList{"--pty", "a", "--bytes", "0"} << "not a positive whole number";
    QTest::newRow("negative seed") << QStringList{"--pty", "a", "--seed", "-1"} << "--seed: '-1'";
    // A flag given with =value is refused.
    QTest::newRow("value for --fast") << QStringList{"--pty", "a", "--fast=1"} << "takes no value";
    // ä is neither ASCII nor the euro sign, so the board could not send it.
    QTest::newRow("error text the board cannot send")
        << QStringList{"--pty", "a", "--error", "\u00e4"} << "only send ASCII characters and the euro sign";
    // Gas items are PERCENT@SECONDS separated by commas. A repeated time such as the second 20, or
    // an empty item left by a trailing comma, is refused.
    QTest::newRow("gas item without a number")
        << QStringList{"--pty", "a", "--gas", "5@x"} << "'5@x' is not PERCENT@SECONDS";
    QTest::newRow("gas over 100 %") << QStringList{"--pty", "a", "--gas", "0@0,101@5"} << "must be 0..100 %";
    QTest::newRow("gas times not rising") << QStringList{"--pty", "a", "--gas", "0@0,5@20,0@20"} << "must start at 0";
    QTest::newRow("gas empty item") << QStringList{"--pty", "a", "--gas", "0@0,"} << "is not PERCENT@SECONDS";
    // An I:E ratio needs a colon, and neither part may be zero.
    QTest::newRow("ratio without colon") << QStringList{"--pty", "a", "--ie", "2"} << "--ie: '2'";
    QTest::newRow("ratio with zero") << QStringList{"--pty", "a", "--ie", "0:2"} << "--ie: '0:2'";
    QTest::newRow("negative rise") << QStringList{"--pty", "a", "--gas", "5", "--rise-ms", "-1"} << "--rise-ms: '-1'";
    QTest::newRow("noise not a number") << QStringList{"--pty", "a", "--gas", "5", "--noise", "lots"} << "--noise";
    // The offset and gain error have range limits, and --gain-error=-60 shows that a negative
    // value works in the = form.
    QTest::newRow("offset out of range") << QStringList{"--pty", "a", "--gas", "0", "--offset", "51"} << "--offset: '51'";
    QTest::newRow("gain error out of range")
        << QStringList{"--pty", "a", "--gas", "0", "--gain-error=-60"} << "--gain-error: '-60'";
    QTest::newRow("negative warm-up") << QStringList{"--pty", "a", "--gas", "0", "--warm-up", "-1"} << "--warm-up";
    // Some options only make sense with others: --ie-from needs --ie, and sensor options need
    // --gas or --ie.
    QTest::newRow("breath simulator start without it")
        << QStringList{"--pty", "a", "--gas", "5", "--ie-from", "10"} << "--ie-from needs --ie";
    QTest::newRow("gain error without gas")
        << QStringList{"--pty", "a", "--gain-error", "5"} << "--gain-error needs --gas or --ie";
    QTest::newRow("sensor option without gas")
        << QStringList{"--pty", "a", "--noise", "0.3"} << "--noise needs --gas or --ie";
}

void TestSimOptions::refusesBadCommandLines()
{
    QFETCH(QStringList, args);
    QFETCH(QString, error);

    const OptionsOutcome outcome = parseOptions(toArgs(args));
    QCOMPARE(outcome.kind, OptionsOutcome::Kind::Invalid);
    // On failure the full message is printed.
    QVERIFY2(QString::fromStdString(outcome.error).contains(error), outcome.error.c_str());
}

void TestSimOptions::gasWork()
{
    // Without gas options the capnogram plays.
    QVERIFY(!parseOptions(toArgs({"--pty", "a"})).options.gas);

    // -1.5 is taken as the value of --drift, whereas --fast above was not taken as a value for
    // --rr.
    const OptionsOutcome steps = parseOptions(
        toArgs({"--pty", "a", "--gas", "0@0,5@20,0@40", "--rise-ms=300", "--noise", "0.3", "--drift", "-1.5"}));
    QCOMPARE(steps.kind, OptionsOutcome::Kind::Run);
    QVERIFY(steps.options.gas);
    const boardsim::GasSettings& gas = *steps.options.gas;
    const std::vector<boardsim::GasChange> expected{{0, 0}, {20, 5}, {40, 0}};
    QVERIFY(gas.schedule == expected);
    QCOMPARE(gas.riseMs, 300.0);
    QCOMPARE(gas.noiseMmhg, 0.3);
    QCOMPARE(gas.driftMmhgPerHour, -1.5);
    // Without --ie there is no breathing, and the sensor errors stay at zero.
    QVERIFY(!gas.breathing);
    QCOMPARE(gas.errors.offsetMmhg, 0.0);
    QCOMPARE(gas.errors.gainErrorPercent, 0.0);
    QCOMPARE(gas.errors.warmUpSeconds, 0.0);

    const auto errors
        = parseOptions(toArgs({"--pty", "a", "--gas", "0", "--offset", "-2.5", "--gain-error=8", "--warm-up", "90"}))
              .options.gas;
    QVERIFY(errors);
    QCOMPARE(errors->errors.offsetMmhg, -2.5);
    QCOMPARE(errors->errors.gainErrorPercent, 8.0);
    QCOMPARE(errors->errors.warmUpSeconds, 90.0);

    // A lone level holds from the start; the breath simulator alone runs on 5 %.
    const auto level = parseOptions(toArgs({"--pty", "a", "--gas", "2.5"})).options.gas;
    // A bare level, not in PERCENT@SECONDS form, becomes one change at 0 s.
    QVERIFY(level && (level->schedule == std::vector<boardsim::GasChange>{{0, 2.5}}));
    // With no --rise-ms the rise defaults to 100 ms, against the 300 given above.
    QCOMPARE(level->riseMs, 100.0);
    // --ie alone creates gas settings, and a ratio part may be fractional.
    const auto breathing = parseOptions(toArgs({"--pty", "a", "--ie", "1:2.5", "--rr", "20"})).options.gas;
    QVERIFY(breathing && breathing->breathing);
    QVERIFY(*breathing->breathing == (boardsim::BreathRatio{1, 2.5}));
    QVERIFY((breathing->schedule == std::vector<boardsim::GasChange>{{0, boardsim::kBreathSimulatorPercent}}));
}

QTEST_GUILESS_MAIN(TestSimOptions)
#include "test_sim_options.moc"
