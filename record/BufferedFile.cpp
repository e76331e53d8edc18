/*
 * Moves recorded bytes from the owner's thread to a writer thread that does the slow system calls.
 * The owner appends to buffer_, and flush() moves the whole buffer as one chunk onto the Writer's
 * queue under its mutex. The writer thread writes the chunks in order, syncs when asked and closes
 * the file when told to. It leaves any error in the Writer, and the owner's checkWriter() picks it
 * up on the next call, which also applies the stall and backlog bounds. The Writer is shared by a
 * shared_ptr with the thread, so an abandoned writer stays valid until its last call returns.
 */
#include "record/BufferedFile.h"

#include "record/DiskSync.h"
#include "record/NoReplaceFile.h"
#include "record/SystemFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using Clock = std::chrono::steady_clock;

// Every field except file and thread is read and written only under mutex, by both threads.
struct BufferedFile::Writer {
    std::mutex mutex;
    std::condition_variable wake; // work for the writer
    std::condition_variable idle; // the writer finished a step
    std::deque<QByteArray> chunks;
    // Sum of the queued chunks plus the chunk being written, because a chunk is subtracted only
    // after its write returns.
    qsizetype waitingBytes = 0;
    bool syncWanted = false;
    // Set once a write has put bytes out since the last sync; a sync with nothing new skips the
    // fdatasync but still checks for removal.
    bool unsynced = false;
    bool closing = false;
    bool abandoned = false;
    bool finished = false;
    bool busy = false; // in a call of the system since busySince
    Clock::time_point busySince;
    QString error;
    qint64 written = 0;
    SystemFile file; // the writer thread's alone while it runs
    std::thread thread;

    void run();
};

namespace {

// Writes all of `bytes`; returns how many went out, and sets `error` if not all.
qint64 writeAll(QFile& file, const QByteArray& bytes, QString& error)
{
    // Loops because write() may take only part of the bytes.
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 wrote = file.write(bytes.constData() + done, bytes.size() - done);
        if (wrote <= 0) {
            // What went out before stays: a cut-off end that readers stop at cleanly.
            error = file.errorString();
            break;
        }
        done += wrote;
    }
    return done;
}

// Why the file can no longer be read back, or nothing: a file whose every
// name is gone (its folder removed, say) takes data that nobody will see.
QString removedReason(QFile& file)
{
#ifdef Q_OS_UNIX
    struct stat info = {};
    // A link count of 0 means no folder entry names the file any more.
    if (::fstat(file.handle(), &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink == 0)
        return QStringLiteral("the file was removed (its folder too?) while recording");
#else
    Q_UNUSED(file);
#endif
    return {};
}

} // namespace

void BufferedFile::Writer::run()
{
    std::unique_lock lock(mutex);
    for (;;) {
        // Queued chunks go before a sync, and a sync before closing. That is why close()'s sync
        // runs after every flushed chunk and the thread ends only after both.
        wake.wait(lock, [this] { return abandoned || closing || syncWanted || !chunks.empty(); });
        // After an error, pending work is dropped, but the thread keeps running until closing or
        // abandoned so that close() can still see finished.
        if (abandoned || !error.isEmpty()) {
            // After a failure nothing more goes to the file.
            chunks.clear();
            waitingBytes = 0;
            syncWanted = false;
            if (abandoned || closing)
                break;
            continue;
        }
        if (!chunks.empty()) {
            const QByteArray chunk = std::move(chunks.front());
            chunks.pop_front();
            busy = true;
            busySince = Clock::now();
            // Unlocked during the write so the owner's flush() and checks never wait on a slow
            // disk.
            lock.unlock();
            QString failure;
            const qint64 done = writeAll(file, chunk, failure);
            lock.lock();
            busy = false;
            // The whole chunk leaves the backlog even when only part of it was written, since the
            // error stops all later writing.
            waitingBytes -= chunk.size();
            written += done;
            unsynced = unsynced || done > 0;
            if (!failure.isEmpty())
                error = failure;
            idle.notify_all();
            continue;
        }
        if (syncWanted) {
            syncWanted = false;
            const bool data = std::exchange(unsynced, false);
            busy = true;
            busySince = Clock::now();
            lock.unlock();
            QString failure = data ? syncFileData(file.handle()) : QString();
            if (failure.isEmpty())
                failure = removedReason(file);
            lock.lock();
            busy = false;
            if (!failure.isEmpty())
                error = failure;
            idle.notify_all();
            continue;
        }
        if (closing)
            break;
    }
    lock.unlock();
    file.close();
    lock.lock();
    finished = true;
    idle.notify_all();
}

BufferedFile::BufferedFile() = default;

BufferedFile::~BufferedFile()
{
    close();
}

void BufferedFile::setWaitLimits(qsizetype maxWaitingBytes, int maxStallMs)
{
    maxWaitingBytes_ = maxWaitingBytes;
    maxStallMs_ = maxStallMs;
}

// Keeps only the first error, prefixed with the file's name (for example "rec.csv: ...").
bool BufferedFile::fail(const QString& what)
{
    if (error_.isEmpty())
        error_ = QStringLiteral("%1: %2").arg(QFileInfo(path_).fileName(), what);
    buffer_.clear();
    abandonWriter();
    return false;
}

bool BufferedFile::open(const QString& path, Creation creation)
{
    close();
    error_.clear();
    buffer_.clear();
    writtenAtClose_ = 0;
    path_ = path;
    // writer_ is set only after the file exists, so a fail() here finds no writer to abandon.
    auto writer = std::make_shared<Writer>();
    if (const QString why = createNewFile(writer->file, path, creation == Creation::Replace); !why.isEmpty())
        return fail(why);
    writer_ = std::move(writer);
    // The lambda holds its own shared_ptr, so the Writer outlives writer_.reset() after a detach.
    writer_->thread = std::thread([writer = writer_] { writer->run(); });
    return true;
}

bool BufferedFile::adopt(int fd, const QString& name)
{
    close();
    error_.clear();
    buffer_.clear();
    writtenAtClose_ = 0;
    path_ = name;
    auto writer = std::make_shared<Writer>();
    if (!writer->file.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle))
        return fail(writer->file.errorString());
    writer_ = std::move(writer);
    writer_->thread = std::thread([writer = writer_] { writer->run(); });
    return true;
}

void BufferedFile::abandonWriter()
{
    if (!writer_)
        return;
    {
        const std::lock_guard lock(writer_->mutex);
        writer_->abandoned = true;
        // Taken now so that written() still answers once writer_ is gone.
        writtenAtClose_ = writer_->written;
    }
    writer_->wake.notify_all();
    // A writer held up by the disk ends by itself once its call returns.
    if (writer_->thread.joinable())
        writer_->thread.detach();
    writer_.reset();
}

bool BufferedFile::checkWriter()
{
    if (failed() || !writer_)
        return false;
    QString failure;
    {
        const std::lock_guard lock(writer_->mutex);
        // Only meaningful while busy, since busySince keeps the start of the last call.
        const auto stalledMs
            = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - writer_->busySince).count();
        if (!writer_->error.isEmpty())
            failure = writer_->error;
        else if (writer_->busy && stalledMs >= maxStallMs_)
            failure
                = QCoreApplication::translate("BufferedFile", "the disk took no data for %1 s").arg(stalledMs / 1000);
        else if (writer_->waitingBytes + buffer_.size() > maxWaitingBytes_)
            failure = QCoreApplication::translate("BufferedFile", "the disk does not keep up: %1 KB wait to be written")
                          .arg((writer_->waitingBytes + buffer_.size()) / 1024);
    }
    return failure.isEmpty() || fail(failure);
}

bool BufferedFile::flush()
{
    if (!checkWriter())
        return false;
    if (buffer_.isEmpty())
        return true;
    {
        const std::lock_guard lock(writer_->mutex);
        writer_->waitingBytes += buffer_.size();
        // Leaves buffer_ empty for the next appends.
        writer_->chunks.push_back(std::exchange(buffer_, QByteArray()));
    }
    writer_->wake.notify_all();
    return true;
}

bool BufferedFile::syncToDisk()
{
    if (!flush())
        return false;
    {
        const std::lock_guard lock(writer_->mutex);
        writer_->syncWanted = true;
    }
    writer_->wake.notify_all();
    return true;
}

template <typename Done>
bool BufferedFile::waitForWriter(Done done)
{
    std::unique_lock lock(writer_->mutex);
    // As long as the disk takes data the writer is given the time it needs.
    bool stalled = false;
    // Wakes at least every 100 ms to check for a stall. A writer that is not inside a call is
    // never counted as stalled.
    while (!done(*writer_) && !stalled) {
        writer_->idle.wait_for(lock, std::chrono::milliseconds(100));
        stalled = writer_->busy && Clock::now() - writer_->busySince >= std::chrono::milliseconds(maxStallMs_);
    }
    if (done(*writer_))
        return true;
    lock.unlock();
    // Always false here. checkWriter() reports a writer error or stall first; otherwise fail()
    // records the generic reason.
    return checkWriter() && fail(QStringLiteral("the disk took no data"));
}

bool BufferedFile::flushAndWait()
{
    return flush() && waitForWriter([](const Writer& w) { return (w.chunks.empty() && !w.busy) || !w.error.isEmpty(); })
        && checkWriter();
}

bool BufferedFile::close()
{
    // No writer: either open failed or the file was already closed.
    if (!writer_)
        return !failed();
    if (!syncToDisk())
        return false;
    {
        const std::lock_guard lock(writer_->mutex);
        writer_->closing = true;
    }
    writer_->wake.notify_all();
    // If this fails, fail() has already abandoned and detached the thread.
    if (!waitForWriter([](const Writer& w) { return w.finished; }))
        return false;
    std::unique_lock lock(writer_->mutex);
    const QString failure = writer_->error;
    writtenAtClose_ = writer_->written;
    lock.unlock();
    // Safe to join because finished is set only after file.close() returned.
    writer_->thread.join();
    writer_.reset();
    return failure.isEmpty() || fail(failure);
}

void BufferedFile::discard()
{
    buffer_.clear();
    abandonWriter();
}

qint64 BufferedFile::written() const
{
    if (!writer_)
        return writtenAtClose_;
    const std::lock_guard lock(writer_->mutex);
    return writer_->written;
}
