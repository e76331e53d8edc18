/*
 * Gathers the POSIX calls behind the terminal namespace: asking a terminal whether it still
 * answers, checking access rights, an flock lock, non-blocking mode, VMIN batching, draining reads
 * and partial writes. On other systems each function returns a fixed answer. Every loop here
 * retries a call that a signal interrupted (EINTR).
 */
#include "link/PosixTerminal.h"

#include <QFile>

#ifdef Q_OS_UNIX
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace terminal {

#ifdef Q_OS_UNIX

std::optional<QString> hangUpError(qintptr handle)
{
    // A hung-up terminal (the other side closed, the adapter was pulled)
    // refuses every request; a live one always reports its settings.
    termios settings{};
    // A negative handle, meaning no open descriptor, counts as still answering.
    if (handle < 0 || ::tcgetattr(static_cast<int>(handle), &settings) == 0)
        return std::nullopt;
    return qt_error_string(errno);
}

bool mayReadWrite(const QString& path)
{
    return ::access(QFile::encodeName(path).constData(), R_OK | W_OK) == 0;
}

bool lockDevice(qintptr handle)
{
    // flock() locks the device node, whichever path led to it.
    int result = 0;
    // With LOCK_NB, a lock held elsewhere fails at once instead of waiting; only an interrupted
    // call is tried again.
    do {
        result = ::flock(static_cast<int>(handle), LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

void setNonBlocking(qintptr handle)
{
    const int fd = static_cast<int>(handle);
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0 && (flags & O_NONBLOCK) == 0)
        ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

bool setReadMinimum(qintptr handle, int bytes)
{
    termios settings{};
    const int fd = static_cast<int>(handle);
    if (::tcgetattr(fd, &settings) != 0)
        return false;
    // The count is clamped, so 0 becomes 1 and 1000 becomes 255; VTIME 0 turns the inter-byte
    // timer off.
    settings.c_cc[VMIN] = static_cast<cc_t>(std::clamp(bytes, 1, 255));
    settings.c_cc[VTIME] = 0;
    return ::tcsetattr(fd, TCSANOW, &settings) == 0;
}

qint64 readWaiting(qintptr handle, QByteArray& out)
{
    qint64 total = 0;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(static_cast<int>(handle), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return total;
        out.append(buffer, n);
        total += n;
        // A short read means the terminal is drained, while a full buffer may leave more waiting:
        // with 5000 bytes waiting, this reads 4096, then 904, then stops.
        if (static_cast<size_t>(n) < sizeof buffer)
            return total;
    }
}

WriteResult writeSome(qintptr handle, QByteArrayView bytes)
{
    WriteResult result;
    while (result.written < bytes.size()) {
        const ssize_t n = ::write(static_cast<int>(handle), bytes.data() + result.written,
                                  static_cast<size_t>(bytes.size() - result.written));
        if (n > 0) {
            result.written += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // A zero-byte write or EAGAIN means the device takes nothing more for now, so the caller
        // waits until it is writable; any other errno is a failure.
        if (n == 0 || errno == EAGAIN || errno == EWOULDBLOCK) {
            result.wouldBlock = true;
        } else {
            result.error = qt_error_string(errno);
        }
        break;
    }
    return result;
}

#else

std::optional<QString> hangUpError(qintptr)
{
    return std::nullopt;
}

bool mayReadWrite(const QString&)
{
    return true;
}

bool lockDevice(qintptr)
{
    return true;
}

void setNonBlocking(qintptr) { }

bool setReadMinimum(qintptr, int)
{
    return false;
}

qint64 readWaiting(qintptr, QByteArray&)
{
    return 0;
}

WriteResult writeSome(qintptr, QByteArrayView)
{
    WriteResult result;
    result.error = QStringLiteral("direct writes are not used on this system");
    return result;
}

#endif

} // namespace terminal
