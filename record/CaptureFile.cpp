/*
 * Opens a capture read-only into a caller's QFile, and refuses anything but a regular file with a
 * reason that names what it is. On Unix the path is opened non-blocking and checked with fstat on
 * that same descriptor. It is then made blocking and handed to the QFile, which owns it from then
 * on.
 */
#include "record/CaptureFile.h"

#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

QString notAFile(const QString& what)
{
    return QStringLiteral("not a capture file: it is %1, and a capture is a regular file").arg(what);
}

} // namespace

QString openCaptureFile(QFile& file, const QString& path)
{
    // Closes whatever the QFile had open, so one QFile can be reused across calls.
    file.close();
#ifdef Q_OS_UNIX
    int fd = -1;
    do {
        // O_NONBLOCK lets the open of a FIFO with no writer return at once. The call is retried
        // when a signal interrupts it.
        fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return qt_error_string(errno);
    struct stat info = {};
    if (::fstat(fd, &info) != 0) {
        // Saved before close(), which may set errno itself.
        const int saved = errno;
        ::close(fd);
        return qt_error_string(saved);
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        if (S_ISFIFO(info.st_mode))
            return notAFile(QStringLiteral("a FIFO"));
        if (S_ISDIR(info.st_mode))
            return notAFile(QStringLiteral("a folder"));
        if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))
            return notAFile(QStringLiteral("a device"));
        if (S_ISSOCK(info.st_mode))
            return notAFile(QStringLiteral("a socket"));
        return notAFile(QStringLiteral("not a regular file"));
    }
    // A regular file: reads wait as they always do.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    file.setFileName(path);
    // With AutoCloseHandle the QFile closes fd from here on; only when this open fails does fd
    // still need closing here.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return file.errorString();
    }
    return {};
#else
    // A missing path passes this check, so QFile::open reports it with its own error.
    if (!QFileInfo(path).isFile() && QFileInfo::exists(path))
        return notAFile(QStringLiteral("not a regular file"));
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
    return {};
#endif
}
