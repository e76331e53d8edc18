/*
 * Opens a pseudo-terminal pair for tests. The program under test opens the slave end like a serial
 * port, set raw at 9600 baud, while the test writes and reads the master end. A symlink in a
 * temporary directory gives the slave a second path, which falls back to the slave's own path if
 * it cannot be made.
 */
#include "tests/support/PtyPair.h"

#include "link/LockFiles.h"
#include "link/PathLock.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

PtyPair::PtyPair()
{
    char name[256] = {};
    int master = -1;
    int slave = -1;
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0)
        return;
    termios raw{};
    tcgetattr(slave, &raw);
    cfmakeraw(&raw);
    cfsetispeed(&raw, B9600);
    cfsetospeed(&raw, B9600);
    tcsetattr(slave, TCSANOW, &raw);
    // The master is non-blocking, so write and read wait in poll rather than in the system call.
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    master_ = master;
    slave_ = slave;
    slavePath_ = QString::fromLocal8Bit(name);
    if (linkDir_.isValid()) {
        linkPath_ = linkDir_.filePath(QStringLiteral("tty"));
        if (::symlink(name, linkPath_.toLocal8Bit().constData()) != 0)
            linkPath_ = slavePath_;
    } else {
        linkPath_ = slavePath_;
    }
}

PtyPair::~PtyPair()
{
    closeMaster();
    if (slave_ >= 0)
        ::close(slave_);
    // A program the test killed leaves its lock for this pair's link behind;
    // the link goes with the pair, so nothing would ever take that lock again.
    if (linkPath_ != slavePath_) {
        const QString lock = PathLock::lockFileFor(linkPath_);
        // The lock is removed only when no live process holds it.
        if (!lock.isEmpty() && !liveLockHolder(linkPath_, {QFileInfo(lock).absolutePath()}))
            QFile::remove(lock);
    }
}

bool PtyPair::write(QByteArrayView bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(master_, bytes.data() + done, static_cast<size_t>(bytes.size() - done));
        if (n > 0) {
            done += n;
            continue;
        }
        // On EAGAIN, EINTR or a zero-byte write, wait up to 50 ms for room and retry. Any other
        // error returns false.
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        pollfd p{master_, POLLOUT, 0};
        ::poll(&p, 1, 50);
    }
    return true;
}

QByteArray PtyPair::read(int count, int timeoutMs)
{
    QByteArray out;
    QDeadlineTimer deadline(timeoutMs);
    while (out.size() < count && !deadline.hasExpired()) {
        pollfd p{master_, POLLIN, 0};
        // The wait is at least 1 ms. The result may be shorter than count at the deadline, or
        // longer, since each read takes up to 4096 bytes.
        if (::poll(&p, 1, static_cast<int>(std::max<qint64>(1, deadline.remainingTime()))) <= 0)
            continue;
        char buf[4096];
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n > 0)
            out.append(buf, n);
    }
    return out;
}

void PtyPair::closeMaster()
{
    if (master_ >= 0)
        ::close(master_);
    // Resetting to -1 lets the destructor call this again after a test has already closed the
    // master.
    master_ = -1;
}
