// The command line: what each argument list asks for, what goes to stdout
// and stderr, and the exit status, all without a QCoreApplication.

#include "app/CommandLine.h"

#include "talvo/Version.h"

#include <QTest>
#include <QTextStream>

using Action = CommandLine::Action;

// QTest::addColumn<Action> and QFETCH need Action known to the meta-type system; without this the
// Action columns would not compile.
Q_DECLARE_METATYPE(CommandLine::Action)

namespace {

// The second stderr line expected after every usage mistake.
const QString kHint = QStringLiteral("Try 'talvo_to_pc --help'.");
// The first line that both --help and -h must print.
const QString kUsage = QStringLiteral("Usage: talvo_to_pc [--port PATH | --replay CAPTURE] [--record BASE]");

// What one run of answerCommandLine leaves: the parsed line, the returned status, and each stream
// split into lines.
struct Answer {
    CommandLine line;
    int status = 0;
    QStringList out;
    QStringList err;
};

// Prepends the program name, as argv[0] would be, so each row lists only the options under test.
// Both streams write into local strings that are split after the call. Empty lines are dropped, so
// value(0) is empty when a stream stayed silent.
Answer answer(const QStringList& args)
{
    Answer a;
    QString out;
    QString err;
    QTextStream outStream(&out);
    QTextStream errStream(&err);
    a.status = answerCommandLine(QStringList{QStringLiteral("talvo_to_pc")} + args, a.line, outStream, errStream);
    a.out = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    a.err = err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return a;
}

} // namespace

class TestCommandLine : public QObject {
    Q_OBJECT

private slots:
    void answers_data();
    void answers();
    void captureCommands_data();
    void captureCommands();
    void runOptions_data();
    void runOptions();
    void helpNamesEveryOption();
    void versionComesFromTheGeneratedHeader();
};

// Rows give the arguments, the action chosen, the status, and the first line of each stream. Usage
// mistakes pair Invalid with kCommandLineUsageError.
void TestCommandLine::answers_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<Action>("action");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("outFirstLine"); // empty: nothing on stdout
    QTest::addColumn<QString>("errFirstLine"); // empty: nothing on stderr

    // Short names for the continue and usage-error statuses; the help and version rows expect a
    // literal 0 instead.
    const int go = kCommandLineContinue;
    const int bad = kCommandLineUsageError;
    const QString version = QStringLiteral("talvo_to_pc ") + QLatin1String(talvo::kVersion);

    // With no options the program runs its window and prints nothing.
    QTest::newRow("no options") << QStringList{} << Action::RunWindow << go << ""
                                << "";
    // A complete export returns the continue status with ExportCsv, leaving the export to the
    // caller.
    QTest::newRow("export") << QStringList{"--export-csv", "a.cap", "out.csv"} << Action::ExportCsv << go << ""
                            << "";
    // --review shows a capture in a window, so it yields RunWindow, and a port may come with it.
    QTest::newRow("review") << QStringList{"--review", "a.tcap"} << Action::RunWindow << go << ""
                            << "";
    QTest::newRow("review with a port") << QStringList{"--review", "a.tcap", "--port", "/dev/ttyS0"}
                                        << Action::RunWindow << go << ""
                                        << "";
    QTest::newRow("review without its capture") << QStringList{"--review"} << Action::Invalid << bad << ""
                                                << "talvo_to_pc: option '--review' needs a value";
    // Giving a value-taking option twice is a mistake even when both values are sound.
    QTest::newRow("review twice") << QStringList{"--review", "a.tcap", "--review", "b.tcap"} << Action::Invalid << bad
                                  << ""
                                  << "talvo_to_pc: option '--review' is given more than once";
    // Clashing options are refused with a sentence naming both of them and why they clash.
    QTest::newRow("review without a window")
        << QStringList{"--no-window", "--review", "a.tcap"} << Action::Invalid << bad << ""
        << "talvo_to_pc: options '--no-window' and '--review' cannot be used together: a review is shown in a window";
    QTest::newRow("review with export")
        << QStringList{"--export-csv", "a.cap", "out.csv", "--review", "b.tcap"} << Action::Invalid << bad << ""
        << "talvo_to_pc: option '--export-csv' cannot be used with '--review': it writes a file and shows no window";

    QTest::newRow("--help") << QStringList{"--help"} << Action::ShowHelp << 0 << kUsage << "";
    QTest::newRow("-h") << QStringList{"-h"} << Action::ShowHelp << 0 << kUsage << "";
    // --help wins over --version and over a conflict that would otherwise be refused; only an
    // unknown option, further down, is reported instead.
    QTest::newRow("help wins over version")
        << QStringList{"--version", "--help"} << Action::ShowHelp << 0 << kUsage << "";
    QTest::newRow("help wins over a conflict")
        << QStringList{"--replay", "a.cap", "--port", "/dev/ttyS0", "--help"} << Action::ShowHelp << 0 << kUsage << "";
    QTest::newRow("--version") << QStringList{"--version"} << Action::ShowVersion << 0 << version << "";
    // --version also passes over options that would start a window.
    QTest::newRow("version with a window option")
        << QStringList{"--port", "/dev/ttyS0", "--version"} << Action::ShowVersion << 0 << version << "";

    QTest::newRow("unknown option") << QStringList{"--bogus"} << Action::Invalid << bad << ""
                                    << "talvo_to_pc: unknown option '--bogus'";
    // Single-dash spellings are checked as options too.
    QTest::newRow("unknown single dash") << QStringList{"-x"} << Action::Invalid << bad << ""
                                         << "talvo_to_pc: unknown option '-x'";
    // For an unknown option with an inline value, the message names only the part before '='.
    QTest::newRow("unknown with a value") << QStringList{"--baud=9600"} << Action::Invalid << bad << ""
                                          << "talvo_to_pc: unknown option '--baud'";
    // An unknown option is reported even with --help on the line.
    QTest::newRow("unknown before help") << QStringList{"--bogus", "--help"} << Action::Invalid << bad << ""
                                         << "talvo_to_pc: unknown option '--bogus'";
    // A good option before an unknown one does not save the line.
    QTest::newRow("unknown after a good option")
        << QStringList{"--port", "/dev/ttyS0", "--speed"} << Action::Invalid << bad << ""
        << "talvo_to_pc: unknown option '--speed'";

    // A value-taking option at the end of the line has no value.
    QTest::newRow("port last") << QStringList{"--port"} << Action::Invalid << bad << ""
                               << "talvo_to_pc: option '--port' needs a value";
    // A next argument that looks like an option, or the '--' separator, is not taken as the value.
    QTest::newRow("port followed by an option")
        << QStringList{"--port", "--record", "run"} << Action::Invalid << bad << ""
        << "talvo_to_pc: option '--port' needs a value";
    QTest::newRow("port followed by --") << QStringList{"--port", "--", "x"} << Action::Invalid << bad << ""
                                         << "talvo_to_pc: option '--port' needs a value";
    // An empty value, inline or separate, counts as missing.
    QTest::newRow("empty inline value") << QStringList{"--record="} << Action::Invalid << bad << ""
                                        << "talvo_to_pc: option '--record' needs a value";
    QTest::newRow("empty value") << QStringList{"--replay", ""} << Action::Invalid << bad << ""
                                 << "talvo_to_pc: option '--replay' needs a value";
    QTest::newRow("export last") << QStringList{"--export-csv"} << Action::Invalid << bad << ""
                                 << "talvo_to_pc: option '--export-csv' needs a value";
    // --export-csv needs both CAPTURE and OUT; given only one, the message asks for two values.
    QTest::newRow("export without OUT") << QStringList{"--export-csv", "a.cap"} << Action::Invalid << bad << ""
                                        << "talvo_to_pc: option '--export-csv' needs two values: CAPTURE OUT";
    // Flags refuse an inline value rather than ignore it.
    QTest::newRow("flag with a value") << QStringList{"--help=yes"} << Action::Invalid << bad << ""
                                       << "talvo_to_pc: option '--help' takes no value";

    // A bare argument is unexpected unless a two-value option still wants its OUT. A third value
    // after CAPTURE OUT is refused the same way.
    QTest::newRow("stray argument") << QStringList{"COM1"} << Action::Invalid << bad << ""
                                    << "talvo_to_pc: unexpected argument 'COM1'";
    QTest::newRow("export with a third value")
        << QStringList{"--export-csv", "a.cap", "out.csv", "more.csv"} << Action::Invalid << bad << ""
        << "talvo_to_pc: unexpected argument 'more.csv'";
    // The separate and inline forms count as the same option, so this is one option given twice.
    QTest::newRow("port twice") << QStringList{"--port", "/dev/ttyS0", "--port=/dev/ttyS1"} << Action::Invalid << bad
                                << ""
                                << "talvo_to_pc: option '--port' is given more than once";

    // --replay reads a capture rather than a port, so the two are refused together.
    QTest::newRow("replay with port") << QStringList{"--replay", "a.cap", "--port", "/dev/ttyS0"} << Action::Invalid
                                      << bad << ""
                                      << "talvo_to_pc: options '--replay' and '--port' cannot be used together: a "
                                         "replay reads its capture, not a serial port";
    // --export-csv writes a file, so options that belong to a window are refused beside it.
    QTest::newRow("export with port") << QStringList{"--export-csv", "a.cap", "out.csv", "--port", "/dev/ttyS0"}
                                      << Action::Invalid << bad << ""
                                      << "talvo_to_pc: option '--export-csv' cannot be used with '--port': it "
                                         "writes a file and shows no window";
    // The refusal names --export-csv first even when --record comes before it on the line.
    QTest::newRow("export with record") << QStringList{"--record", "run", "--export-csv", "a.cap", "out.csv"}
                                        << Action::Invalid << bad << ""
                                        << "talvo_to_pc: option '--export-csv' cannot be used with '--record': it "
                                           "writes a file and shows no window";
    QTest::newRow("export with replay") << QStringList{"--export-csv", "a.cap", "out.csv", "--replay", "b.cap"}
                                        << Action::Invalid << bad << ""
                                        << "talvo_to_pc: option '--export-csv' cannot be used with '--replay': it "
                                           "writes a file and shows no window";
    // --analyze takes one value, so a second becomes a stray argument.
    QTest::newRow("analyze with a second value")
        << QStringList{"--analyze", "a.cap", "out.json"} << Action::Invalid << bad << ""
        << "talvo_to_pc: unexpected argument 'out.json'";
    // --analyze prints its results, and gives that as its reason for refusing --port.
    QTest::newRow("analyze with port") << QStringList{"--analyze", "a.cap", "--port", "/dev/ttyS0"} << Action::Invalid
                                       << bad << ""
                                       << "talvo_to_pc: option '--analyze' cannot be used with '--port': it prints "
                                          "its results and shows no window";
    // --report needs CAPTURE and OUT, like --export-csv, and refuses the same window options.
    QTest::newRow("report without OUT") << QStringList{"--report", "a.cap"} << Action::Invalid << bad << ""
                                        << "talvo_to_pc: option '--report' needs two values: CAPTURE OUT";
    QTest::newRow("report with record") << QStringList{"--report", "a.cap", "r.pdf", "--record", "run"}
                                        << Action::Invalid << bad << ""
                                        << "talvo_to_pc: option '--report' cannot be used with '--record': it "
                                           "writes a file and shows no window";
    // Two commands together are refused with a shorter message that gives no reason.
    QTest::newRow("analyze and export") << QStringList{"--export-csv", "a.cap", "out.csv", "--analyze", "a.cap"}
                                        << Action::Invalid << bad << ""
                                        << "talvo_to_pc: options '--export-csv' and '--analyze' cannot be used "
                                           "together";
}

// Runs one row and checks the parsed action, the status, and each stream's first line.
void TestCommandLine::answers()
{
    QFETCH(QStringList, args);
    QFETCH(Action, action);
    QFETCH(int, status);
    QFETCH(QString, outFirstLine);
    QFETCH(QString, errFirstLine);

    const Answer a = answer(args);
    QCOMPARE(a.line.action, action);
    QCOMPARE(a.status, status);
    QCOMPARE(a.out.value(0), outFirstLine);
    QCOMPARE(a.err.value(0), errFirstLine);
    if (action == Action::Invalid) {
        // One line naming the mistake, then the hint, and nothing else.
        QCOMPARE(a.err.size(), 2);
        QCOMPARE(a.err[1], kHint);
        // line.error holds the mistake as well as stderr.
        QVERIFY(!a.line.error.isEmpty());
    }
    // The version answer is a single line with nothing after it.
    if (action == Action::ShowVersion)
        QCOMPARE(a.out.size(), 1);
}

// Rows for accepted lines: the action and the five values the parser stores, empty where an option
// was not given.
void TestCommandLine::runOptions_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<Action>("action");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("replay");
    QTest::addColumn<QString>("exportCapture");
    QTest::addColumn<QString>("exportOut");

    QTest::newRow("nothing") << QStringList{} << Action::RunWindow << ""
                             << ""
                             << ""
                             << ""
                             << "";
    QTest::newRow("port") << QStringList{"--port", "/dev/ttyUSB0"} << Action::RunWindow << "/dev/ttyUSB0"
                          << ""
                          << ""
                          << ""
                          << "";
    QTest::newRow("port inline, record") << QStringList{"--port=/dev/ttyUSB0", "--record", "run1"} << Action::RunWindow
                                         << "/dev/ttyUSB0"
                                         << "run1"
                                         << ""
                                         << ""
                                         << "";
    // A long option written with one dash is read as the long option.
    QTest::newRow("single dash long option") << QStringList{"-port", "/dev/ttyS3"} << Action::RunWindow << "/dev/ttyS3"
                                             << ""
                                             << ""
                                             << ""
                                             << "";
    // An inline value may begin with a dash, since the '=' marks it as a value.
    QTest::newRow("value with a dash, inline") << QStringList{"--record=-odd"} << Action::RunWindow << ""
                                               << "-odd"
                                               << ""
                                               << ""
                                               << "";
    QTest::newRow("path with spaces") << QStringList{"--port", "/dev/serial/by-id/usb adapter"} << Action::RunWindow
                                      << "/dev/serial/by-id/usb adapter"
                                      << ""
                                      << ""
                                      << ""
                                      << "";
    // --replay keeps its capture in replayCapture, and --record may record it again.
    QTest::newRow("replay and record") << QStringList{"--replay", "a.cap", "--record", "copy"} << Action::RunWindow
                                       << ""
                                       << "copy"
                                       << "a.cap"
                                       << ""
                                       << "";
    QTest::newRow("export") << QStringList{"--export-csv", "a.cap", "out.csv"} << Action::ExportCsv << ""
                            << ""
                            << ""
                            << "a.cap"
                            << "out.csv";
    // OUT may come before --export-csv: a bare argument fills the export's OUT wherever it stands.
    QTest::newRow("export, OUT first") << QStringList{"out.csv", "--export-csv=a.cap"} << Action::ExportCsv << ""
                                       << ""
                                       << ""
                                       << "a.cap"
                                       << "out.csv";
    // After '--' an argument is taken as a value even when it starts with a dash.
    QTest::newRow("export, OUT after --")
        << QStringList{"--export-csv", "a.cap", "--", "-out.csv"} << Action::ExportCsv << ""
        << ""
        << ""
        << "a.cap"
        << "-out.csv";
    // A lone '-' is a value, not an option.
    QTest::newRow("export to -") << QStringList{"--export-csv", "a.cap", "-"} << Action::ExportCsv << ""
                                 << ""
                                 << ""
                                 << "a.cap"
                                 << "-";
}

// Accepted lines must print nothing and return the continue status.
void TestCommandLine::runOptions()
{
    QFETCH(QStringList, args);
    QFETCH(Action, action);
    QFETCH(QString, port);
    QFETCH(QString, record);
    QFETCH(QString, replay);
    QFETCH(QString, exportCapture);
    QFETCH(QString, exportOut);

    const Answer a = answer(args);
    QCOMPARE(a.line.action, action);
    QCOMPARE(a.status, kCommandLineContinue);
    QVERIFY2(a.out.isEmpty() && a.err.isEmpty(), qPrintable((a.out + a.err).join(QLatin1Char('\n'))));
    QCOMPARE(a.line.port, port);
    QCOMPARE(a.line.recordBase, record);
    QCOMPARE(a.line.replayCapture, replay);
    QCOMPARE(a.line.exportCapture, exportCapture);
    QCOMPARE(a.line.exportOut, exportOut);
}

// --analyze and --report: which capture, and where the report goes.
void TestCommandLine::captureCommands_data()
{
    // Rows: the arguments, the action, the capture, and the report's OUT, which is empty for
    // --analyze since it has none.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<Action>("action");
    QTest::addColumn<QString>("capture");
    QTest::addColumn<QString>("out");

    QTest::newRow("analyze") << QStringList{"--analyze", "a.cap"} << Action::Analyze << "a.cap"
                             << "";
    // An inline capture starting with a dash is kept as written.
    QTest::newRow("analyze inline") << QStringList{"--analyze=-a.cap"} << Action::Analyze << "-a.cap"
                                    << "";
    QTest::newRow("report") << QStringList{"--report", "a.cap", "r.pdf"} << Action::Report << "a.cap"
                            << "r.pdf";
    // As with --export-csv, the bare OUT may come before the option.
    QTest::newRow("report, OUT first") << QStringList{"r.pdf", "--report=a.cap"} << Action::Report << "a.cap"
                                       << "r.pdf";
}

// Analyze stores its capture in analyzeCapture, while Report uses reportCapture and reportOut, so
// the branch checks only the fields of the action chosen.
void TestCommandLine::captureCommands()
{
    QFETCH(QStringList, args);
    QFETCH(Action, action);
    QFETCH(QString, capture);
    QFETCH(QString, out);

    const Answer a = answer(args);
    QCOMPARE(a.line.action, action);
    QCOMPARE(a.status, kCommandLineContinue);
    QVERIFY(a.out.isEmpty() && a.err.isEmpty());
    if (action == Action::Analyze) {
        QCOMPARE(a.line.analyzeCapture, capture);
    } else {
        QCOMPARE(a.line.reportCapture, capture);
        QCOMPARE(a.line.reportOut, out);
    }
}

// Checks that the help text names each option, the port names it describes and every exit status,
// then that no line is wider than 80 columns.
void TestCommandLine::helpNamesEveryOption()
{
    const QString help = commandLineHelp();
    for (const char* item :
         {"--port PATH", "--record BASE", "--replay CAPTURE", "--export-csv CAPTURE OUT", "--analyze CAPTURE",
          "--report CAPTURE OUT", "analyse could not be read", "a report could not be written", "-h, --help",
          "--version", "TALVO_COM1", "/dev/ttyS<k-1>", "Exit status",
          // Every status main() returns: exportCsv() and a refused --record or
          // --replay end with 1.
          "0 when all went well", "1 when an export failed", "2 for a mistake",
          "3 when a --no-window", "4 when --report wrote the report of a capture damaged"}) {
        QVERIFY2(help.contains(QLatin1String(item)), item);
    }
    // Split on '\n' without skipping empty lines, so blank lines are checked too and pass at once.
    for (const QString& line : help.split(QLatin1Char('\n')))
        QVERIFY2(line.size() <= 80, qPrintable(line));
}

// Ties kVersion to its three number parts, then checks that --version prints the program name, a
// space, that version and a newline.
void TestCommandLine::versionComesFromTheGeneratedHeader()
{
    QCOMPARE(QString::fromLatin1(talvo::kVersion),
             QStringLiteral("%1.%2.%3").arg(talvo::kVersionMajor).arg(talvo::kVersionMinor).arg(talvo::kVersionPatch));
    QCOMPARE(commandLineVersion(), QStringLiteral("talvo_to_pc %1\n").arg(QLatin1String(talvo::kVersion)));
}

QTEST_APPLESS_MAIN(TestCommandLine)
#include "test_command_line.moc"
