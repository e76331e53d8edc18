/*
 * Asks for the report's PDF path through askSaveFile, suggesting a name stamped with the current
 * local time to the second.
 */
#include "ui/ReportPathDialog.h"

#include "ui/FileDialogs.h"

#include <QDateTime>
#include <QObject>

QString askReportPath(QWidget* parent)
{
    return askSaveFile(parent, QObject::tr("Save Report"),
                       QStringLiteral("talvo-report-")
                           + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"))
                           + QStringLiteral(".pdf"),
                       QObject::tr("PDF files (*.pdf)"));
}
