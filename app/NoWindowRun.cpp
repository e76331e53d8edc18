#include "app/NoWindowRun.h"

#include "app/BoardSession.h"
#include "app/OrderlyEnd.h"
#include "app/PortMapFromEnvironment.h"
#include "app/RecordingControl.h"
#include "link/QtSerialBackend.h"

#include <talvo/Version.h>

#include <QCoreApplication>

int runWithoutWindow(int argc, char** argv, const CommandLine& commandLine, QTextStream& err)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(QString::fromLatin1(talvo::kVersion));

    NoView view;
    // Nothing is drawn, so received bytes can come in batches a few times a
    // second instead of waking the program at every sample. A quarter
    // second is as long as a recording keeps bytes in its buffer anyway.
    auto backend = std::make_unique<QtSerialBackend>();
    backend->setReadBatching(kNoWindowReadBatchBytes, kNoWindowReadBatchMs);
    BoardSession session(view, std::move(backend), portMapFromEnvironment());
    if (!commandLine.recordBase.isEmpty()) {
        if (const QString why = session.recording().startRecording(commandLine.recordBase); !why.isEmpty()) {
            err << kProgramName << ": --record: " << why << Qt::endl;
            return 1;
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
    QObject::connect(&session.recording().recorder(), &Recorder::failed, &app, [&err](const QString& reason) {
        err << kProgramName << ": recording stopped: " << reason << Qt::endl;
    });

    bool ended = false;
    installSignalBridge(app, [&] {
        if (ended)
            return;
        ended = true;
        session.shutDown();
        QCoreApplication::quit();
    });

    // The load sequence, as the window runs it, without the grid.
    session.openFirstPort();
    session.finishLoad();
    return app.exec();
}
