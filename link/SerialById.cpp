/*
 * Finds a symlink in the folder that resolves to the same canonical file as the device; a missing
 * device or folder gives an empty result.
 */
#include "link/SerialById.h"

#include <QDir>
#include <QFileInfo>

QString serialByIdPath(const QString& device, const QString& folder)
{
    const QString target = QFileInfo(device).canonicalFilePath();
    if (target.isEmpty())
        return {};
    const QDir dir(folder);
    // Name order means that, when several links match, the first one alphabetically is returned.
    const QFileInfoList links = dir.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& link : links) {
        if (link.isSymLink() && link.canonicalFilePath() == target)
            return link.absoluteFilePath();
    }
    return {};
}
