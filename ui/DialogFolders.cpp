/*
 * Picks the folder where file dialogs start and keeps the last used folder under one settings key.
 * Reads and writes each open a default QSettings.
 */
#include "ui/DialogFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace {

const QString kFolderKey = QStringLiteral("dialogs/folder");

bool isFolder(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

} // namespace

QString dialogStartFolder(const QString& remembered)
{
    // cleanPath normalises the path, for example by dropping a trailing slash or a "..".
    if (isFolder(remembered))
        return QDir::cleanPath(remembered);
    // Named by the user's folder settings, or ~/Documents: either may not exist.
    if (const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        isFolder(documents))
        return QDir::cleanPath(documents);
    return QDir::homePath();
}

QString rememberedDialogFolder()
{
    return QSettings().value(kFolderKey).toString();
}

void rememberDialogFolderOf(const QString& file)
{
    // An absolute path is stored, so a relative file name still remembers a full folder.
    QSettings().setValue(kFolderKey, QFileInfo(file).absolutePath());
}
