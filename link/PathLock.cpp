#include "link/PathLock.h"

#include "link/DeviceProblems.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

PathLock::PathLock() = default;

PathLock::~PathLock()
{
    unlock();
}

QString PathLock::lockFileFor(const QString& path)
{
#ifdef Q_OS_UNIX
    // The folders QSerialPort looks in, in its order: the first readable one
    // that has the file already or lets us write it.
    static const QStringList folders = {
        QStringLiteral("/var/lock"),         QStringLiteral("/etc/locks"), QStringLiteral("/var/spool/locks"),
        QStringLiteral("/var/spool/uucp"),   QStringLiteral("/tmp"),       QStringLiteral("/var/tmp"),
        QStringLiteral("/var/lock/lockdev"), QStringLiteral("/run/lock"),  QDir::tempPath(),
    };
    QString name = path.startsWith(u"/dev/") ? path.mid(5) : path;
    name.replace(u'/', u'_');
    name.prepend(u"/LCK..");
    for (const QString& folder : folders) {
        const QFileInfo info(folder);
        const QString file = folder + name;
        if (info.isReadable() && (QFile::exists(file) || info.isWritable()))
            return file;
    }
#else
    Q_UNUSED(path);
#endif
    return {};
}

bool PathLock::lock(const QString& device, const QString& opened)
{
    unlock();
    if (device == opened || lockNameReason(device, device))
        return true; // QSerialPort's own lock covers it, or no such lock can exist
    const QString file = lockFileFor(device);
    if (file.isEmpty())
        return true;
    auto lock = std::make_unique<QLockFile>(file);
    if (!lock->tryLock(0))
        return lock->error() != QLockFile::LockFailedError;
    file_ = std::move(lock);
    return true;
}

void PathLock::unlock()
{
    file_.reset(); // unlocks
}
