#pragma once
// The program's command line. It is read before any QApplication exists, so
// --help, --version and mistakes are answered on the terminal, without a
// display and without a window.
//
//   talvo_to_pc [--port PATH | --replay CAPTURE] [--record BASE] [--review CAPTURE]
//   talvo_to_pc --no-window [--port PATH] [--record BASE]
//   talvo_to_pc --no-window [--port PATH] --procedure FILE --record BASE
//   talvo_to_pc --export-csv CAPTURE OUT
//   talvo_to_pc --analyze CAPTURE
//   talvo_to_pc --report CAPTURE OUT
//   talvo_to_pc --help | --version
//
// --export-csv takes two values: CAPTURE is the option's own value and OUT
// is the one positional argument the command line allows, so
// "--export-csv a.cap out.csv" and "out.csv --export-csv=a.cap" mean the same.
// --report takes its two values the same way.

#include <QString>
#include <QStringList>

class QTextStream;

struct CommandLine {
    enum class Action {
        RunWindow, // the main window: on a serial port or a replay, maybe recording
        ExportCsv, // write a capture's readouts as CSV and end; no window
        Analyze, // print a capture's automatic analysis as JSON and end; no window
        Report, // write a capture's test report as PDF and end; no window
        ShowHelp,
        ShowVersion,
        Invalid,
    };

    Action action = Action::RunWindow;
    bool noWindow = false; // --no-window: the session without a window or display
    QString port; // --port PATH or tcp://HOST:PORT; empty: probe COM1 to COM8
    QString recordBase; // --record BASE; empty: record nothing
    // --procedure FILE: open it in the procedure window, or with --no-window
    // (and --record) run it unattended
    QString procedureFile;
    QString replayCapture; // --replay CAPTURE; empty: read a serial port
    QString trendsCapture; // --review CAPTURE: also open it whole in a Trends window
    QString exportCapture; // --export-csv CAPTURE OUT
    QString exportOut;
    QString analyzeCapture; // --analyze CAPTURE
    QString reportCapture; // --report CAPTURE OUT
    QString reportOut;
    QString error; // for Invalid: what is wrong, one line
};

// The program's name on the terminal, in messages and in the help.
inline constexpr const char* kProgramName = "talvo_to_pc";

// Exit status for a mistake on the command line.
inline constexpr int kCommandLineUsageError = 2;

// Returned by answerCommandLine() when the program goes on (RunWindow,
// ExportCsv, Analyze or Report) rather than ending.
inline constexpr int kCommandLineContinue = -1;

// `arguments` as QCoreApplication::arguments() has them: the program first.
CommandLine parseCommandLine(const QStringList& arguments);

QString commandLineHelp();
QString commandLineVersion(); // "talvo_to_pc 1.0.0\n"

// Parses `arguments` into `out`. Help and version go to `stdOut` (status 0);
// a mistake goes to `stdErr` as one line naming it and a hint to --help
// (status kCommandLineUsageError). Otherwise prints nothing and returns
// kCommandLineContinue.
int answerCommandLine(const QStringList& arguments, CommandLine& out, QTextStream& stdOut, QTextStream& stdErr);

// answerCommandLine() for main()'s argc and argv, on stdout and stderr.
// Needs no QCoreApplication; call it before creating one:
//
//   CommandLine commandLine;
//   if (const int status = handleCommandLineEarly(argc, argv, commandLine); status != kCommandLineContinue)
//       return status;
int handleCommandLineEarly(int argc, char** argv, CommandLine& out);
