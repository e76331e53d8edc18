#include "ui/FileDialogs.h"

#include "ui/DialogFolders.h"
#include "ui/QtDialogStateAside.h"

#include <QDir>
#include <QFileDialog>

// The settings are read before the dialog and written after it: while it is
// open, QSettings points at Qt's scratch folder.

QString askSaveFile(QWidget* parent, const QString& title, const QString& name, const QString& filter)
{
    const QString offered = QDir(dialogStartFolder(rememberedDialogFolder())).filePath(name);
    QString chosen;
    {
        QtDialogStateAside aside;
        chosen = QFileDialog::getSaveFileName(parent, title, offered, filter);
    }
    if (!chosen.isEmpty())
        rememberDialogFolderOf(chosen);
    return chosen;
}

QString askOpenFile(QWidget* parent, const QString& title, const QString& filter)
{
    const QString folder = dialogStartFolder(rememberedDialogFolder());
    QString chosen;
    {
        QtDialogStateAside aside;
        chosen = QFileDialog::getOpenFileName(parent, title, folder, filter);
    }
    if (!chosen.isEmpty())
        rememberDialogFolderOf(chosen);
    return chosen;
}
