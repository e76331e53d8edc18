#include "record/NoReplaceFile.h"

#include "record/DiskSync.h"

#include <QFileInfo>
#include <QRandomGenerator>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

QString existsAlready()
{
    return QStringLiteral("the file exists already");
}

} // namespace

bool nameTaken(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

QString createNewFile(QFile& file, const QString& path, bool replace)
{
#ifdef Q_OS_UNIX
    const QByteArray name = QFile::encodeName(path);
    // Removing the name itself (a link, not its target) and then creating
    // exclusively: whatever got there in between is refused, not written into.
    if (replace && ::unlink(name.constData()) != 0 && errno != ENOENT)
        return qt_error_string(errno);
    int fd = -1;
    do {
        fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return errno == EEXIST ? existsAlready() : qt_error_string(errno);
    file.setFileName(path);
    if (!file.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return file.errorString();
    }
    return {};
#else
    if (replace && nameTaken(path) && !QFile::remove(path))
        return QStringLiteral("cannot remove the old file");
    file.setFileName(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered | QIODevice::NewOnly))
        return nameTaken(path) ? existsAlready() : file.errorString();
    return {};
#endif
}

NoReplaceFile::NoReplaceFile(const QString& path)
    : path_(path)
{
}

NoReplaceFile::~NoReplaceFile()
{
    file_.close();
    if (!tempPath_.isEmpty() && !published_)
        QFile::remove(tempPath_);
}

bool NoReplaceFile::open()
{
    const QFileInfo target(path_);
    const QString stem = target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".part");
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString candidate = stem + QString::number(QRandomGenerator::global()->generate() % 1000000);
        error_ = createNewFile(file_, candidate);
        if (error_.isEmpty()) {
            tempPath_ = candidate;
            return true;
        }
        if (error_ != existsAlready())
            return false;
    }
    return false;
}

QIODevice& NoReplaceFile::device()
{
    return file_;
}

bool NoReplaceFile::publish(bool replace)
{
    if (tempPath_.isEmpty()) {
        error_ = QStringLiteral("the file was never created");
        return false;
    }
    // On the disk before it has its name: never an empty file there after a power cut.
    if (const QString reason = syncFileData(file_.handle()); !reason.isEmpty()) {
        error_ = reason;
        return false;
    }
    file_.close();
    const QString written = tempPath_;
#ifdef Q_OS_UNIX
    const QByteArray from = QFile::encodeName(written);
    const QByteArray to = QFile::encodeName(path_);
    int result = 0;
    if (replace) {
        result = ::rename(from.constData(), to.constData()); // replaces the name, a link as itself
    } else {
        // Atomically only if the name is free. Where the file system cannot
        // do that in one step, a second name (a hard link) is made, which
        // also never replaces anything, and the temporary one removed.
        result = ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
        if (result != 0 && (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
            result = ::link(from.constData(), to.constData());
            if (result == 0)
                ::unlink(from.constData());
        }
    }
    if (result != 0) {
        nameWasTaken_ = errno == EEXIST;
        error_ = nameWasTaken_ ? existsAlready() : qt_error_string(errno);
        return false; // the destructor removes the written file
    }
#else
    if (!replace && nameTaken(path_)) {
        nameWasTaken_ = true;
        error_ = existsAlready();
        return false;
    }
    if (replace && nameTaken(path_))
        QFile::remove(path_);
    if (!QFile::rename(written, path_)) {
        error_ = nameTaken(path_) ? existsAlready() : QStringLiteral("cannot rename the file into place");
        return false;
    }
#endif
    published_ = true;
    return true;
}
