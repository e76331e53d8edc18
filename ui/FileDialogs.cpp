#include "ui/FileDialogs.h"

#include "ui/DialogFolders.h"
#include "ui/QtDialogStateAside.h"

#include <QDir>
#include <QFileDialog>

namespace {

// Runs `ask` (a Qt file dialog, given the folder to start in) with Qt's
// dialog state kept aside, and remembers the folder of what was chosen. The
// settings are read before the dialog and written after it: while it is
// open, QSettings points at Qt's scratch folder.
template <typename Ask>
QString askFromStartFolder(Ask ask)
{
    const QString start = dialogStartFolder(rememberedDialogFolder());
    QString chosen;
    {
        QtDialogStateAside aside;
        chosen = ask(start);
    }
    if (!chosen.isEmpty())
        rememberDialogFolderOf(chosen);
    return chosen;
}

} // namespace

QString askSaveFile(QWidget* parent, const QString& title, const QString& name, const QString& filter)
{
    return askFromStartFolder([&](const QString& start) {
        return QFileDialog::getSaveFileName(parent, title, QDir(start).filePath(name), filter);
    });
}

QString askOpenFile(QWidget* parent, const QString& title, const QString& filter)
{
    return askFromStartFolder(
        [&](const QString& start) { return QFileDialog::getOpenFileName(parent, title, start, filter); });
}
