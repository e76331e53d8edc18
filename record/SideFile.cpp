/*
 * Reads and writes the one JSON object kept in a side file. Both paths first refuse a link, or
 * anything but a regular file, in the side file's place. Reading takes an absent file as no object
 * and no error, and reports a file that will not open, one over 16 MiB, or contents that are not a
 * JSON object. Writing goes through QSaveFile, so the name gets the new contents only on commit.
 */
#include "record/SideFile.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>

namespace {

// A side file larger than this is not one of ours.
constexpr qint64 kMostBytes = 16 * 1024 * 1024;

// Something in the side file's place that is not a regular file of its own.
QString notOurs(const QString& path)
{
    const QFileInfo info(path);
    if (info.isSymLink())
        return QStringLiteral("%1 is a link; it is left alone").arg(path);
    if (info.exists() && !info.isFile())
        return QStringLiteral("%1 is not a regular file; it is left alone").arg(path);
    return {};
}

} // namespace

SideFileRead readSideFile(const QString& path)
{
    SideFileRead result;
    const QFileInfo info(path);
    // A dangling link does not exist for QFileInfo but is still a link, so it must go on to
    // notOurs and be refused, not pass as absent.
    if (!info.exists() && !info.isSymLink())
        return result;
    if (const QString why = notOurs(path); !why.isEmpty()) {
        result.error = why;
        return result;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = file.errorString();
        return result;
    }
    if (file.size() > kMostBytes) {
        result.error = QStringLiteral("%1 is too large to be ours").arg(path);
        return result;
    }
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject()) {
        result.error = QStringLiteral("%1 holds no JSON object").arg(path);
        return result;
    }
    result.object = document.object();
    return result;
}

QString writeSideFile(const QString& path, const QJsonObject& object)
{
    if (const QString why = notOurs(path); !why.isEmpty())
        return why;
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    file.write(QJsonDocument(object).toJson());
    if (!file.commit())
        return file.errorString();
    return {};
}
