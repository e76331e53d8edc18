/*
 * Sets the names under which Qt keeps the program's settings.
 */
#include "app/ProgramNames.h"

#include <QCoreApplication>

void nameTheProgram()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Talvo"));
    QCoreApplication::setApplicationName(QStringLiteral("talvo_to_pc"));
}
