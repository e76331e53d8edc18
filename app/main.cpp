#include "app/AnalysisCommands.h"
#include "app/BoardSession.h"
#include "app/CommandLine.h"
#include "app/DisplayCheck.h"
#include "app/ImageTransfer.h"
#include "app/NoWindowRun.h"
#include "app/OrderlyEnd.h"
#include "app/PortMapFromEnvironment.h"
#include "app/ProcedureControl.h"
#include "app/ProgramNames.h"
#include "app/RecordingCommands.h"
#include "app/ReportCommands.h"
#include "app/RecordingControl.h"
#include "app/SessionWindow.h"
#include "app/TrendsControl.h"
#include "link/QtSerialBackend.h"
#include "ui/Form1.h"

#include <talvo/Version.h>

#include <QApplication>
#include <QTextStream>

#include <csignal>
#include <cstdio>

int main(int argc, char* argv[])
{
    // --help, --version and mistakes are answered before anything needs a display.
    CommandLine commandLine;
    if (const int status = handleCommandLineEarly(argc, argv, commandLine); status != kCommandLineContinue)
        return status;

#ifdef SIGXFSZ
    // A file-size limit makes a write fail with EFBIG, told like any write error, instead of killing us.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    QTextStream err(stderr);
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
    if (!displayAvailable(argc, argv)) {
        err << kProgramName << ": no display to show the window on; --no-window records without one" << Qt::endl;
        return kCommandLineUsageError;
    }

    chooseImageTransfer();
    QApplication app(argc, argv);
    nameTheProgram();
    QApplication::setApplicationVersion(QString::fromLatin1(talvo::kVersion));
    QGuiApplication::setDesktopFileName(QLatin1String(talvo::kAppId));

    Form1 window;
    BoardSession session(window, std::make_unique<QtSerialBackend>(), portMapFromEnvironment());
    const SessionWindow sessionWindow(session, window);
    // View > Trends…: the run's history, kept from the start.
    TrendsControl trends(window, &session);
    // Test > Run Procedure…: a qualification, step by step.
    ProcedureControl procedures(window, session);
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
    if (!commandLine.reviewCapture.isEmpty()) {
        if (const QString why = trends.openReview(commandLine.reviewCapture); !why.isEmpty())
            return refuse(QStringLiteral("--review"), why);
    }
    if (!commandLine.procedureFile.isEmpty()) {
        if (const QString why = procedures.start(commandLine.procedureFile); !why.isEmpty())
            return refuse(QStringLiteral("--procedure"), why);
    }
    return app.exec();
}
