#include "record/BufferedFile.h"

#include "record/DiskSync.h"

#include <QFileInfo>

bool BufferedFile::fail(const QString& what)
{
    if (error_.isEmpty())
        error_ = QStringLiteral("%1: %2").arg(QFileInfo(file_.fileName()).fileName(), what);
    buffer_.clear();
    return false;
}

bool BufferedFile::open(const QString& path, Creation creation)
{
    file_.setFileName(path);
    QIODevice::OpenMode mode = QIODevice::WriteOnly | QIODevice::Unbuffered;
    mode |= creation == Creation::NewOnly ? QIODevice::NewOnly : QIODevice::Truncate;
    if (!file_.open(mode))
        return fail(file_.exists() && creation == Creation::NewOnly ? QStringLiteral("the file exists already")
                                                                    : file_.errorString());
    return true;
}

bool BufferedFile::flush()
{
    if (failed() || !file_.isOpen())
        return false;
    if (buffer_.isEmpty())
        return true;
    qsizetype done = 0;
    while (done < buffer_.size()) {
        const qint64 wrote = file_.write(buffer_.constData() + done, buffer_.size() - done);
        if (wrote <= 0) {
            // What went out before stays: a cut-off end that readers stop at cleanly.
            const QString reason = file_.error() == QFileDevice::NoError ? QStringLiteral("the disk took no more data")
                                                                         : file_.errorString();
            file_.close();
            return fail(reason);
        }
        done += wrote;
        written_ += wrote;
    }
    buffer_.clear();
    unsynced_ = true;
    return true;
}

bool BufferedFile::syncToDisk()
{
    if (failed() || !file_.isOpen() || !unsynced_)
        return !failed();
    unsynced_ = false;
    if (const QString reason = syncFileData(file_.handle()); !reason.isEmpty()) {
        file_.close();
        return fail(reason);
    }
    return true;
}

bool BufferedFile::close()
{
    if (!file_.isOpen())
        return !failed();
    const bool ok = flush() && syncToDisk();
    if (file_.isOpen())
        file_.close();
    return ok;
}
