#include "app/ProgramNames.h"

#include <QGuiApplication>

void nameTheProgram()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Talvo"));
    QCoreApplication::setApplicationName(QStringLiteral("talvo_to_pc"));
    // What people read stays the program's name as the desktop shows it.
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Talvo_to_pc"));
}
