/*
 * Parses the program's arguments into one CommandLine action with the options it needs, or into
 * Invalid with a message. Checks of its own run before QCommandLineParser's results are trusted:
 * unknown options, value options left without a value, and flags given a value. The parsed options
 * are then checked against each other. A file command (export, analyze, report) must be alone and
 * needs its positional count, while the window run forbids positional arguments and certain pairs
 * of options. answerCommandLine prints help, the version or the error, and handleCommandLineEarly
 * feeds it argv.
 */
#include "app/CommandLine.h"

#include "talvo/Version.h"

#include <QCommandLineParser>
#include <QTextStream>

#include <cstdio>

namespace {

// Options that take a value; the rest (help, version) take none.
const QStringList kValueOptions = {QStringLiteral("port"),       QStringLiteral("record"),  QStringLiteral("replay"),
                                   QStringLiteral("export-csv"), QStringLiteral("analyze"), QStringLiteral("report"),
                                   QStringLiteral("review"),     QStringLiteral("procedure")};

QString dashed(const QString& name)
{
    // For example, "port" gives "--port", the form used in every error message.
    return QStringLiteral("--") + name;
}

// The option name in an argument such as "--port=x" or "-port": "port".
// Empty for an argument that is not an option.
QString optionName(const QString& argument)
{
    // A lone "-" is an argument, not an option.
    if (!argument.startsWith(QLatin1Char('-')) || argument == QLatin1String("-"))
        return {};
    // "--port=x" and "-port" both give "port", and "--=x" gives an empty name.
    QString name = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
    if (const qsizetype eq = name.indexOf(QLatin1Char('=')); eq >= 0)
        name.truncate(eq);
    return name;
}

// The arguments before "--", the program name left out: only these can be options.
QStringList optionPart(const QStringList& arguments)
{
    QStringList part = arguments.mid(1);
    // Cuts at the first "--", so a later "--x" is never taken for an option.
    if (const qsizetype end = part.indexOf(QStringLiteral("--")); end >= 0)
        part.resize(end);
    return part;
}

// The first unknown option as it was typed, without its value.
QString typedUnknownOption(const QStringList& arguments, const QStringList& unknownNames)
{
    for (const QString& argument : optionPart(arguments)) {
        const QString name = optionName(argument);
        if (name.isEmpty() || !unknownNames.contains(name))
            continue;
        const qsizetype eq = argument.indexOf(QLatin1Char('='));
        // "-foo=3" is reported as "-foo", in the form it was typed.
        return eq >= 0 ? argument.left(eq) : argument;
    }
    // The fallback when no typed argument matches: the parser's first unknown name, given two
    // dashes.
    return dashed(unknownNames.value(0));
}

// A value option whose value is missing: last on the line, or followed by
// another option (a value that starts with '-' is given as --name=VALUE).
// "--port --record x" is then a missing port, not the port "--record".
QString optionMissingItsValue(const QStringList& arguments)
{
    const QStringList part = optionPart(arguments);
    for (qsizetype i = 0; i < part.size(); ++i) {
        const QString& argument = part[i];
        const QString name = optionName(argument);
        if (name.isEmpty() || !kValueOptions.contains(name))
            continue;
        // With "=", only an empty value after it counts as missing. "--port=" is missing its
        // value, while "--port=-x" is fine.
        if (argument.contains(QLatin1Char('='))) {
            if (argument.endsWith(QLatin1Char('=')))
                return name;
            continue;
        }
        // part[i] is arguments[i + 1], since the program name was dropped. The next argument is
        // therefore arguments[i + 2], and it exists when i + 2 < arguments.size().
        const bool hasNext = i + 1 < arguments.size() - 1; // the next argument, even past "--"
        const QString next = hasNext ? arguments[i + 2] : QString();
        // A lone "-" counts as a value, but an empty argument or one starting with '-' does not.
        // So "--port --record x" returns "port", and "--port --" does too.
        if (!hasNext || next.isEmpty() || (next.startsWith(QLatin1Char('-')) && next != QLatin1String("-")))
            return name;
        // Skips the value, so "--record -" does not have its "-" looked at as an option.
        ++i;
    }
    return {};
}

// A flag given a value, as in "--version=2".
QString flagWithValue(const QStringList& arguments)
{
    for (const QString& argument : optionPart(arguments)) {
        const QString name = optionName(argument);
        // Any option that is not a value option and carries "=" counts here, such as
        // "--no-window=1" or "--help=x".
        if (!name.isEmpty() && !kValueOptions.contains(name) && argument.contains(QLatin1Char('=')))
            return name;
    }
    return {};
}

CommandLine invalid(const QString& error)
{
    CommandLine line;
    line.action = CommandLine::Action::Invalid;
    line.error = error;
    return line;
}

} // namespace

CommandLine parseCommandLine(const QStringList& arguments)
{
    // Without ParseAsLongOptions, "-port" would be read as the bundled letters p, o, r, t.
    QCommandLineParser parser;
    // "-port" and "--port" alike; there are no single-letter options to bundle.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QString());
    const QCommandLineOption version(QStringLiteral("version"), QString());
    const QCommandLineOption port(QStringLiteral("port"), QString(), QStringLiteral("PATH"));
    const QCommandLineOption record(QStringLiteral("record"), QString(), QStringLiteral("BASE"));
    const QCommandLineOption replay(QStringLiteral("replay"), QString(), QStringLiteral("CAPTURE"));
    const QCommandLineOption exportCsv(QStringLiteral("export-csv"), QString(), QStringLiteral("CAPTURE"));
    const QCommandLineOption noWindow(QStringLiteral("no-window"), QString());
    const QCommandLineOption analyze(QStringLiteral("analyze"), QString(), QStringLiteral("CAPTURE"));
    const QCommandLineOption report(QStringLiteral("report"), QString(), QStringLiteral("CAPTURE"));
    const QCommandLineOption review(QStringLiteral("review"), QString(), QStringLiteral("CAPTURE"));
    const QCommandLineOption procedureFile(QStringLiteral("procedure"), QString(), QStringLiteral("FILE"));
    parser.addOptions({help, version, port, record, replay, exportCsv, noWindow, analyze, report, review, procedureFile});

    QStringList withProgram = arguments;
    // With no arguments at all, a program name is supplied, because parse takes the first entry as
    // the program and not as an option.
    if (withProgram.isEmpty())
        withProgram.append(QLatin1String(kProgramName));

    // Its result is checked only after the checks of this file's own, which give a more exact
    // message than parser.errorText.
    const bool parsed = parser.parse(withProgram);
    if (!parser.unknownOptionNames().isEmpty())
        return invalid(
            QStringLiteral("unknown option '%1'").arg(typedUnknownOption(withProgram, parser.unknownOptionNames())));
    // Comes before any value is read: QCommandLineParser would take "--record" as the value of
    // "--port" in "--port --record x".
    if (const QString name = optionMissingItsValue(withProgram); !name.isEmpty())
        return invalid(QStringLiteral("option '%1' needs a value").arg(dashed(name)));
    if (const QString name = flagWithValue(withProgram); !name.isEmpty())
        return invalid(QStringLiteral("option '%1' takes no value").arg(dashed(name)));
    if (!parsed)
        return invalid(parser.errorText());

    // QCommandLineParser keeps every value of a repeated option. Here two of any value option are
    // an error, not a last-one-wins.
    for (const QString& name : kValueOptions) {
        if (parser.values(name).size() > 1)
            return invalid(QStringLiteral("option '%1' is given more than once").arg(dashed(name)));
    }

    CommandLine line;
    // Help is checked before version, so with both given only the help is shown.
    if (parser.isSet(help)) {
        line.action = CommandLine::Action::ShowHelp;
        return line;
    }
    if (parser.isSet(version)) {
        line.action = CommandLine::Action::ShowVersion;
        return line;
    }

    const QStringList positional = parser.positionalArguments();
    // The commands that work on a capture and end, showing no window: one at
    // a time, and none with the window's options.
    const QCommandLineOption* fileCommand = nullptr;
    // Remembers the first file command found. A second one is an error that names both, in this
    // loop's order.
    for (const QCommandLineOption* command : {&exportCsv, &analyze, &report}) {
        if (!parser.isSet(*command))
            continue;
        if (fileCommand)
            return invalid(QStringLiteral("options '%1' and '%2' cannot be used together")
                               .arg(dashed(fileCommand->names().constFirst()), dashed(command->names().constFirst())));
        fileCommand = command;
    }
    if (fileCommand) {
        const QString name = dashed(fileCommand->names().constFirst());
        // Of the three, only --analyze prints instead of writing a file, and it alone takes no
        // OUT.
        const bool printsOnly = fileCommand == &analyze;
        for (const QCommandLineOption* windowOption : {&port, &record, &replay, &noWindow, &review, &procedureFile}) {
            if (parser.isSet(*windowOption))
                return invalid(
                    QStringLiteral("option '%1' cannot be used with '%2': it %3 and shows no window")
                        .arg(name, dashed(windowOption->names().constFirst()),
                             printsOnly ? QStringLiteral("prints its results") : QStringLiteral("writes a file")));
        }
        // With positionalWanted 0 for --analyze, the "needs two values" error can only come from
        // --export-csv and --report.
        const qsizetype positionalWanted = printsOnly ? 0 : 1;
        if (positional.size() < positionalWanted)
            return invalid(QStringLiteral("option '%1' needs two values: CAPTURE OUT").arg(name));
        if (positional.size() > positionalWanted)
            return invalid(QStringLiteral("unexpected argument '%1'").arg(positional[positionalWanted]));
        if (fileCommand == &exportCsv) {
            line.action = CommandLine::Action::ExportCsv;
            line.exportCapture = parser.value(exportCsv);
            // For example, "--export-csv a.cap out.csv" gives exportCapture "a.cap" and exportOut
            // "out.csv".
            line.exportOut = positional[0];
        } else if (fileCommand == &report) {
            line.action = CommandLine::Action::Report;
            line.reportCapture = parser.value(report);
            line.reportOut = positional[0];
        } else {
            line.action = CommandLine::Action::Analyze;
            line.analyzeCapture = parser.value(analyze);
        }
        return line;
    }

    // In the window run, OUT has no place, so any positional argument is rejected.
    if (!positional.isEmpty())
        return invalid(QStringLiteral("unexpected argument '%1'").arg(positional[0]));
    if (parser.isSet(replay) && parser.isSet(port))
        return invalid(QStringLiteral("options '--replay' and '--port' cannot be used together: a replay "
                                      "reads its capture, not a serial port"));

    if (parser.isSet(noWindow) && parser.isSet(replay))
        return invalid(QStringLiteral("options '--no-window' and '--replay' cannot be used together: a replay "
                                      "is shown in the window"));

    if (parser.isSet(noWindow) && parser.isSet(review))
        return invalid(QStringLiteral("options '--no-window' and '--review' cannot be used together: a review "
                                      "is shown in a window"));

    if (parser.isSet(procedureFile) && parser.isSet(replay))
        return invalid(QStringLiteral("options '--procedure' and '--replay' cannot be used together: a procedure "
                                      "works with the board"));
    // A windowless procedure must record, because its report is written beside the recording. In
    // the window, --procedure is allowed without --record.
    if (parser.isSet(procedureFile) && parser.isSet(noWindow) && !parser.isSet(record))
        return invalid(QStringLiteral("option '--procedure' needs '--record BASE': the report is written beside "
                                      "the recording"));

    line.action = CommandLine::Action::RunWindow;
    // An option that was not given yields an empty string here, which is how the caller knows it
    // is absent.
    line.procedureFile = parser.value(procedureFile);
    line.trendsCapture = parser.value(review);
    line.noWindow = parser.isSet(noWindow);
    line.port = parser.value(port);
    line.recordBase = parser.value(record);
    line.replayCapture = parser.value(replay);
    return line;
}

QString commandLineHelp()
{
    return QStringLiteral("Usage: talvo_to_pc [--port PATH | --replay CAPTURE] [--record BASE]\n"
                          "       talvo_to_pc --no-window [--port PATH] [--record BASE]\n"
                          "       talvo_to_pc --review CAPTURE\n"
                          "       talvo_to_pc --no-window [--port PATH] --procedure FILE --record BASE\n"
                          "       talvo_to_pc --export-csv CAPTURE OUT\n"
                          "       talvo_to_pc --analyze CAPTURE\n"
                          "       talvo_to_pc --report CAPTURE OUT\n"
                          "       talvo_to_pc --help | --version\n"
                          "\n"
                          "Shows the live readouts and the CO2 waveform of the Talvo CO2 monitor board\n"
                          "on a serial line (9600 baud, 8-N-1), and sends the board its commands.\n"
                          "Without options it probes the ports COM1 to COM8 and opens the lowest one\n"
                          "that opens.\n"
                          "\n"
                          "Options:\n"
                          "  --port PATH              open the serial device PATH instead of probing\n"
                          "                           COM1 to COM8; tcp://HOST:PORT connects to a\n"
                          "                           serial device server's raw TCP port instead\n"
                          "  --record BASE            record what the board sends, in files whose names\n"
                          "                           start with BASE\n"
                          "  --replay CAPTURE         show a recorded capture instead of a serial port\n"
                          "  --review CAPTURE         open a recorded capture whole in a Trends window;\n"
                          "                           alone, it opens no port and sends nothing\n"
                          "  --no-window              run without a window or display: open the port,\n"
                          "                           set up the board and record until ended by a\n"
                          "                           signal; port changes are told on stderr\n"
                          "  --procedure FILE         run the qualification procedure FILE: in the\n"
                          "                           procedure window, as Test > Run Procedure… does;\n"
                          "                           with --no-window and --record unattended (every\n"
                          "                           wait timed), one line per step on stderr; the\n"
                          "                           report goes to BASE.report.pdf (the result as\n"
                          "                           text to BASE.procedure.txt) and the exit status\n"
                          "                           tells the verdict (below)\n"
                          "  --export-csv CAPTURE OUT write the readouts recorded in CAPTURE to the CSV\n"
                          "                           file OUT and end; shows no window\n"
                          "  --analyze CAPTURE        print the automatic analysis of CAPTURE (steps,\n"
                          "                           rise times, plateaus, respiration, drift) as JSON\n"
                          "                           and end; shows no window\n"
                          "  --report CAPTURE OUT     write the test report of CAPTURE to the PDF/A file\n"
                          "                           OUT and end: the measurements saved with its\n"
                          "                           review, or else the automatic analysis; shows no\n"
                          "                           window. A capture damaged part-way is reported up\n"
                          "                           to the damage, which page 1 and stderr name\n"
                          "  -h, --help               show this help and end\n"
                          "  --version                show the version and end\n"
                          "\n"
                          "Options also take the form --name=VALUE; a value that starts with '-' must\n"
                          "be given that way.\n"
                          "\n"
                          "Environment:\n"
                          "  TALVO_COM1 ... TALVO_COM8\n"
                          "                           the device of port COM1 ... COM8; an empty value\n"
                          "                           means the port has no device. When unset, COMk is\n"
                          "                           /dev/ttyS<k-1> on Linux and COMk on Windows.\n"
                          "\n"
                          "Exit status: 0 when all went well; 1 when an export failed, a capture to\n"
                          "analyse could not be read, a report could not be written, or a recording or\n"
                          "replay asked for on the command line could not start; 2 for a mistake on\n"
                          "the command line or no display to show the window on; 3 when a --no-window\n"
                          "recording stopped on an error (a full disk, say) before the program ended;\n"
                          "4 when --report wrote the report of a capture damaged part-way, which covers\n"
                          "only the part before the damage.\n"
                          "With --procedure: 0 when every step passed; 1 when a step failed; 2 for a\n"
                          "mistake on the command line or in the procedure file (nothing is sent);\n"
                          "3 when the procedure could not be completed: a step could not be measured,\n"
                          "the port was lost, the board stayed silent, the recording or the report\n"
                          "could not be written, or a signal ended it.\n");
}

QString commandLineVersion()
{
    // The program name and version, separated by a space and followed by a newline.
    return QStringLiteral("%1 %2\n").arg(QLatin1String(kProgramName), QLatin1String(talvo::kVersion));
}

int answerCommandLine(const QStringList& arguments, CommandLine& out, QTextStream& stdOut, QTextStream& stdErr)
{
    out = parseCommandLine(arguments);
    // Help and version answer at once with 0 on stdout, while errors go to stderr with a hint.
    // Each action left to the caller returns kCommandLineContinue, with out filled in.
    switch (out.action) {
    case CommandLine::Action::ShowHelp:
        stdOut << commandLineHelp();
        stdOut.flush();
        return 0;
    case CommandLine::Action::ShowVersion:
        stdOut << commandLineVersion();
        stdOut.flush();
        return 0;
    case CommandLine::Action::Invalid:
        stdErr << kProgramName << ": " << out.error << '\n' << "Try '" << kProgramName << " --help'.\n";
        stdErr.flush();
        return kCommandLineUsageError;
    case CommandLine::Action::RunWindow:
    case CommandLine::Action::ExportCsv:
    case CommandLine::Action::Analyze:
    case CommandLine::Action::Report: break;
    }
    return kCommandLineContinue;
}

int handleCommandLineEarly(int argc, char** argv, CommandLine& out)
{
    QStringList arguments;
    // Every argument is turned to text with the local 8-bit encoding, the program name included.
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    QTextStream stdOut(stdout);
    QTextStream stdErr(stderr);
    return answerCommandLine(arguments, out, stdOut, stdErr);
}
