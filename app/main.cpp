#include "app/AnalysisCommands.h"
#include "app/BoardSession.h"
#include "app/CaptureTrends.h"
#include "app/CommandLine.h"
#include "app/DisplayCheck.h"
#include "app/ImageTransfer.h"
#include "app/NoWindowRun.h"
#include "app/OrderlyEnd.h"
#include "app/PortMapFromEnvironment.h"
#include "app/ProcedureMenu.h"
#include "app/Program.h"
#include "app/ProgramNames.h"
#include "app/RecordingCommands.h"
#include "app/RecordingControl.h"
#include "app/ReportCommands.h"
#include "app/TrendsControl.h"
#include "link/QtSerialBackend.h"
#include "ui/Form1.h"

#include <talvo/Version.h>

#include <QApplication>
#include <QTextStream>

#include <csignal>
#include <cstdio>
#include <optional>
#include <string_view>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// A command that reads a long capture whole holds its values in many blocks
// of 64 or 128 KB until the analysis has made its series of them, then lets
// them go. By default glibc's allocator raises its threshold for giving a
// large block memory of its own as the run goes on, so those blocks come
// from its heap, and let go of they stay resident to the end: 140 MB of a
// week's capture, beside the series made from them. With the threshold
// fixed, each such block comes from the system and goes back to it.
void returnBlocksOfLongReadsToTheSystem()
{
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 64 * 1024);
#endif
}

// --review alone: the capture in a Trends window of its own, and no board.
// No port is probed or opened and nothing is sent; the program ends when the
// review's window closes (or on SIGTERM, SIGINT, SIGHUP).
int captureTrendsWithoutBoard(const QString& capture, QTextStream& err)
{
    // The main window is made, never shown: the review's messages and icon
    // come from it, as when it opens beside a live session.
    Form1 window;
    TrendsControl trends(window);
    if (const QString why = trends.openCaptureTrends(capture); !why.isEmpty()) {
        err << kProgramName << ": --review: " << why << Qt::endl;
        return 1;
    }
    QObject::connect(trends.captureTrends().constFirst(), &CaptureTrends::closed, &window, &Form1::Shutdown,
                     Qt::QueuedConnection);
    QObject::connect(&window, &Form1::ended, qApp, &QApplication::quit, Qt::QueuedConnection);
    installOrderlyEnd(window);
    return QApplication::exec();
}

} // namespace

int main(int argc, char* argv[])
{
    // --help, --version and mistakes are answered before anything needs a display.
    CommandLine commandLine;
    if (const int status = handleCommandLineEarly(argc, argv, commandLine); status != kCommandLineContinue)
        return status;

#ifdef SIGPIPE
    // Whoever read our standard error may have gone (`2>&1 | head -1`): a
    // message then fails quietly instead of ending the program.
    std::signal(SIGPIPE, SIG_IGN);
#endif
#ifdef SIGXFSZ
    // A file-size limit makes a write fail with EFBIG, told like any write error, instead of killing us.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    QTextStream err(stderr);
    if (commandLine.action == CommandLine::Action::Analyze || commandLine.action == CommandLine::Action::Report)
        returnBlocksOfLongReadsToTheSystem();
    if (commandLine.action == CommandLine::Action::ExportCsv)
        return exportCsv(commandLine.exportCapture, commandLine.exportOut, err);
    if (commandLine.action == CommandLine::Action::Analyze) {
        QTextStream out(stdout);
        return analyzeCapture(commandLine.analyzeCapture, out, err);
    }
    if (commandLine.action == CommandLine::Action::Report) {
        // The plots are drawn offscreen: a report needs no display.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        return reportCapture(commandLine.reportCapture, commandLine.reportOut, err);
    }
    if (commandLine.noWindow)
        return runWithoutWindow(argc, argv, commandLine, err);
    static constexpr char kNoDisplay[] = "talvo_to_pc: no display to show the window on; --no-window records without one";
    static_assert(std::string_view(kNoDisplay).starts_with(kProgramName));
    if (!displayAvailable(argc, argv)) {
        err << kNoDisplay << Qt::endl;
        return kCommandLineUsageError;
    }

    chooseImageTransfer();
    std::optional<DisplayStartGuard> startingDisplay(std::in_place, kNoDisplay, kCommandLineUsageError);
    QApplication app(argc, argv);
    startingDisplay.reset();
    nameTheProgram();
    QApplication::setApplicationVersion(QString::fromLatin1(talvo::kVersion));
    QGuiApplication::setDesktopFileName(QLatin1String(talvo::kAppId));

    // A review alone needs no board: no port is opened, nothing is sent.
    if (!commandLine.trendsCapture.isEmpty() && commandLine.port.isEmpty() && commandLine.recordBase.isEmpty()
        && commandLine.replayCapture.isEmpty())
        return captureTrendsWithoutBoard(commandLine.trendsCapture, err);

    Form1 window;
    // The session, and with it View > Trends… (the run's history, kept from
    // the start) and Test > Run Procedure… (a qualification, step by step).
    Program program(window, std::make_unique<QtSerialBackend>(), portMapFromEnvironment());
    BoardSession& session = program.session();
    TrendsControl& trends = *program.trends();
    ProcedureMenu& procedures = *program.procedures();
    // A recording or replay asked for here fails, if it must, before the
    // window opens.
    const auto refuse = [&](const QString& option, const QString& why) {
        err << kProgramName << ": " << option << ": " << why << Qt::endl;
        return 1;
    };
    if (!commandLine.replayCapture.isEmpty()) {
        if (const QString why = session.recording().startReplay(commandLine.replayCapture); !why.isEmpty())
            return refuse(QStringLiteral("--replay"), why);
    }
    if (!commandLine.recordBase.isEmpty()) {
        if (const QString why = session.recording().startRecording(commandLine.recordBase); !why.isEmpty())
            return refuse(QStringLiteral("--record"), why);
    }
    // --port opens that device at start instead of probing COM1 to COM8.
    if (!commandLine.port.isEmpty())
        session.openDeviceAtStart(commandLine.port);

    QObject::connect(&window, &Form1::ended, &app, &QApplication::quit, Qt::QueuedConnection);
    // SIGTERM, SIGINT, SIGHUP and the window destroyed from outside end the
    // program as Exit does.
    installOrderlyEnd(window);
    window.Load();
    window.show();
    if (!commandLine.trendsCapture.isEmpty()) {
        if (const QString why = trends.openCaptureTrends(commandLine.trendsCapture); !why.isEmpty())
            return refuse(QStringLiteral("--review"), why);
    }
    if (!commandLine.procedureFile.isEmpty()) {
        if (const QString why = procedures.control().start(commandLine.procedureFile); !why.isEmpty())
            return refuse(QStringLiteral("--procedure"), why);
    }
    return app.exec();
}
