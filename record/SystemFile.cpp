/*
 * On Unix, writes straight to the descriptor, looping until every byte is taken and retrying calls
 * that a signal interrupted.
 */
#include "record/SystemFile.h"

#ifdef Q_OS_UNIX
#include <cerrno>
#include <unistd.h>
#endif

qint64 SystemFile::writeData(const char* data, qint64 size)
{
#ifdef Q_OS_UNIX
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::write(handle(), data + done, static_cast<size_t>(size - done));
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        setErrorString(n == 0 ? QStringLiteral("the disk took no more data") : qt_error_string(errno));
        // A partial write returns the count already written; -1 only when nothing went out.
        return done > 0 ? done : -1;
    }
    return done;
#else
    return QFile::writeData(data, size);
#endif
}
