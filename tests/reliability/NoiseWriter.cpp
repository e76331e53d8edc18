/*
 * Pours seeded random bytes into a descriptor from a thread started by start() and joined by
 * stop() or the destructor. run() fills 64 KiB chunks and hands each to writeAll(), which counts
 * every byte in written_ so the main thread can read progress.
 */
#include "tests/reliability/NoiseWriter.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QRandomGenerator>

#include <cerrno>
#include <poll.h>
#include <unistd.h>

NoiseWriter::NoiseWriter(int fd, quint32 seed)
    : fd_(fd)
    , seed_(seed)
{
}

NoiseWriter::~NoiseWriter()
{
    stop();
}

void NoiseWriter::start(qint64 minimum)
{
    minimum_ = minimum;
    thread_ = std::thread([this] { run(); });
}

void NoiseWriter::stop()
{
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
}

void NoiseWriter::run()
{
    QRandomGenerator random(seed_); // a fixed seed: a failure can be replayed
    QByteArray chunk(64 * 1024, Qt::Uninitialized);
    const QDeadlineTimer giveUp(kGiveUpMs);
    // Ends on stop(), after kGiveUpMs, or once at least minimum_ bytes are written and
    // allowFinish(true) was called.
    while (!stop_ && !giveUp.hasExpired() && !(written_ >= minimum_ && mayFinish_)) {
        random.fillRange(reinterpret_cast<quint32*>(chunk.data()), chunk.size() / 4);
        if (!writeAll(chunk.constData(), chunk.size()))
            break;
    }
    finished_ = true;
}

bool NoiseWriter::writeAll(const char* data, qsizetype size)
{
    qsizetype done = 0;
    while (done < size && !stop_) {
        pollfd p{fd_, POLLOUT, 0};
        // Waiting at most 100 ms lets a stop() be noticed even when the reader takes nothing.
        if (::poll(&p, 1, 100) <= 0)
            continue;
        const ssize_t n = ::write(fd_, data + done, static_cast<size_t>(size - done));
        if (n > 0) {
            done += n;
            written_ += n;
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            failed_ = true;
            return false;
        }
    }
    return true;
}
