#include "link/LockFiles.h"

#include "link/PathLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <cstring>
#include <limits>
#include <unistd.h>
#endif

namespace {

// The names such a lock may have: after the path below /dev with '/' as
// '_' (QSerialPort's and most programs' way), and after the last part alone.
QStringList lockNames(const QString& device)
{
    QString below = device.startsWith(u"/dev/") ? device.mid(5) : device;
    below.replace(u'/', u'_');
    QStringList names{QStringLiteral("LCK..") + below};
    const QString last = QStringLiteral("LCK..") + QFileInfo(device).fileName();
    if (!names.contains(last))
        names << last;
    return names;
}

// The process id a lock file holds, or 0 when it holds none that can be read.
qint64 pidIn(const QString& file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray bytes = in.read(128);
#ifdef Q_OS_UNIX
    // The binary form: a native int and nothing else.
    if (bytes.size() == static_cast<qsizetype>(sizeof(int))) {
        bool printable = true;
        for (const char c : bytes)
            printable = printable && (c == '\n' || c == ' ' || (c >= '0' && c <= '9'));
        if (!printable) {
            int pid = 0;
            std::memcpy(&pid, bytes.constData(), sizeof pid);
            return pid;
        }
    }
#endif
    bool ok = false;
    const qint64 pid = bytes.split('\n').value(0).trimmed().toLongLong(&ok);
    return ok ? pid : 0;
}

bool processLives(qint64 pid)
{
#ifdef Q_OS_UNIX
    if (pid <= 0 || pid == ::getpid() || pid > std::numeric_limits<pid_t>::max())
        return false;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
#else
    Q_UNUSED(pid);
    return false;
#endif
}

} // namespace

QStringList systemLockFolders()
{
    QStringList folders{QStringLiteral("/var/lock"), QStringLiteral("/run/lock")};
    const QString serialPortLock = PathLock::lockFileFor(QStringLiteral("/dev/ttyS0"));
    if (!serialPortLock.isEmpty())
        folders << QFileInfo(serialPortLock).absolutePath();
    return folders;
}

std::optional<LockHolder> liveLockHolder(const QString& device, const QStringList& folders)
{
#ifdef Q_OS_UNIX
    QStringList seen;
    for (const QString& folder : folders) {
        const QString real = QFileInfo(folder).canonicalFilePath();
        if (real.isEmpty() || seen.contains(real))
            continue;
        seen << real;
        for (const QString& name : lockNames(device)) {
            const QString file = QDir(real).filePath(name);
            const qint64 pid = pidIn(file);
            if (processLives(pid))
                return LockHolder{file, pid};
        }
    }
#else
    Q_UNUSED(device);
    Q_UNUSED(folders);
#endif
    return std::nullopt;
}
