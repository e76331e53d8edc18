#include "app/NoWindowRun.h"

#include "app/BoardSession.h"
#include "app/PortMapFromEnvironment.h"
#include "app/ProcedureNoWindow.h"
#include "app/Program.h"
#include "app/RecordingControl.h"
#include "app/SignalBridge.h"
#include "link/QtSerialBackend.h"

#include <talvo/Version.h>

#include <QApplication>

#include <memory>

int runWithoutWindow(int argc, char** argv, const CommandLine& commandLine, QTextStream& err)
{
    // A procedure's report has plots, drawn offscreen: that needs a
    // QApplication, and no display.
    std::unique_ptr<QCoreApplication> application;
    if (commandLine.procedureFile.isEmpty()) {
        application = std::make_unique<QCoreApplication>(argc, argv);
    } else {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        application = std::make_unique<QApplication>(argc, argv);
    }
    QCoreApplication& app = *application;
    QCoreApplication::setApplicationVersion(QString::fromLatin1(talvo::kVersion));

    // A procedure is read and checked before anything opens or is sent.
    std::unique_ptr<ProcedureNoWindow> procedureRun;
    if (!commandLine.procedureFile.isEmpty()) {
        procedureRun = ProcedureNoWindow::load(commandLine.procedureFile, err);
        if (!procedureRun)
            return kCommandLineUsageError;
    }

    // Nothing is drawn, so received bytes can come in batches a few times a
    // second instead of waking the program at every sample. A quarter
    // second is as long as a recording keeps bytes in its buffer anyway.
    auto backend = std::make_unique<QtSerialBackend>();
    backend->setReadBatching(kNoWindowReadBatchBytes, kNoWindowReadBatchMs);
    Program program(std::move(backend), portMapFromEnvironment());
    BoardSession& session = program.session();
    if (!commandLine.recordBase.isEmpty()) {
        if (const QString why = session.recording().startRecording(commandLine.recordBase); !why.isEmpty()) {
            err << kProgramName << ": --record: " << why << Qt::endl;
            return procedureRun ? kProcedureIncomplete : 1;
        }
    }
    if (!commandLine.port.isEmpty())
        session.openDeviceAtStart(commandLine.port);

    // One line for each change of the link: opened, lost, reopened, failed.
    QString told;
    QObject::connect(&session, &BoardSession::linkStatusChanged, &app,
                     [&err, &told](const LinkStatus& status) {
                         const QString text = status.text();
                         if (text == told)
                             return;
                         told = text;
                         err << kProgramName << ": " << text << Qt::endl;
                     });
    bool recordingFailed = false;
    QObject::connect(&session.recording().recorder(), &Recorder::failed, &app,
                     [&err, &recordingFailed](const QString& reason) {
                         recordingFailed = true;
                         err << kProgramName << ": recording stopped: " << reason << Qt::endl;
                     });

    bool ended = false;
    const auto endRun = [&](int status) {
        if (ended)
            return;
        ended = true;
        session.shutDown();
        QCoreApplication::exit(status);
    };
    installSignalBridge(app, [&] {
        // A procedure stops where it is, writes its report and then ends the run.
        if (procedureRun && !ended)
            procedureRun->stop(QStringLiteral("ended by a signal"));
        else
            endRun(0);
    });
    if (procedureRun)
        procedureRun->attach(session, commandLine.recordBase, endRun);

    // The load sequence, as the window runs it, without the grid.
    session.openFirstPort();
    session.finishLoad();
    const int status = QCoreApplication::exec();
    procedureRun.reset();
    return recordingFailed && status == 0 ? kNoWindowRecordingFailed : status;
}
