#include "app/BoardSession.h"
#include "app/ImageTransfer.h"
#include "app/OrderlyEnd.h"
#include "app/PortMapFromEnvironment.h"
#include "link/QtSerialBackend.h"
#include "ui/Form1.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    chooseImageTransfer();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Talvo_to_pc"));
    QApplication::setApplicationVersion(
        QStringLiteral("%1.%2.%3").arg(TALVO_VERSION_MAJOR).arg(TALVO_VERSION_MINOR).arg(TALVO_VERSION_PATCH));

    Form1 window;
    BoardSession session(window, std::make_unique<QtSerialBackend>(), portMapFromEnvironment());
    QObject::connect(&window, &Form1::ended, &app, &QApplication::quit, Qt::QueuedConnection);
    installOrderlyEnd(window);
    window.Load();
    window.show();
    return app.exec();
}
