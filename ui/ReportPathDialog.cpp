#include "ui/ReportPathDialog.h"

#include "ui/DialogFolders.h"
#include "ui/QtDialogStateAside.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>

QString askReportPath(QWidget* parent)
{
    // Settings are read before the dialog: while it is open they are Qt's scratch.
    const QString offered = QDir(dialogStartFolder(rememberedDialogFolder()))
                                .filePath(QStringLiteral("talvo-report-")
                                          + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"))
                                          + QStringLiteral(".pdf"));
    QString chosen;
    {
        QtDialogStateAside aside;
        chosen = QFileDialog::getSaveFileName(parent, QObject::tr("Save Report"), offered,
                                              QObject::tr("PDF files (*.pdf)"));
    }
    if (!chosen.isEmpty())
        rememberDialogFolderOf(chosen);
    return chosen;
}
