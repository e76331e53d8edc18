#pragma once
// A file written through a buffer in memory, for the recording's two files.
// The owner appends on its own thread (the GUI thread) and calls flush() at
// least every kFlushIntervalMs (and syncToDisk() about once a second).
// flush() hands the buffer to a writer thread of the file's own, which
// writes it to the operating system at once: what was flushed survives the
// program being killed; what was synced survives a power cut as far as the
// disk keeps its promises. A slow or frozen disk holds up only that thread.
//
// What waits for the disk is bounded: when more than kMaxWaitingBytes wait,
// or the disk has taken nothing for kMaxStallMs, the file fails rather than
// freeze the window or grow without bound. A failure on the writer thread
// (a write or sync error, the file removed) is told at the owner's next
// call. The first failure is kept and every later call does nothing, so the
// owner can stop in order.

#include <QByteArray>
#include <QString>

#include <memory>

class BufferedFile {
public:
    enum class Creation {
        NewOnly, // fail if the name is taken, by a file or a link
        Replace, // the operator agreed to replace it: a new file in its place, never written through a link
    };

    static constexpr int kFlushIntervalMs = 250;
    // More than this in the buffer is written at once.
    static constexpr qsizetype kBufferBytes = 64 * 1024;
    // Bounds of what may wait for a disk that takes nothing.
    static constexpr qsizetype kMaxWaitingBytes = 8 * 1024 * 1024;
    static constexpr int kMaxStallMs = 20000;

    BufferedFile();
    ~BufferedFile(); // closes as close() does
    BufferedFile(const BufferedFile&) = delete;
    BufferedFile& operator=(const BufferedFile&) = delete;

    // False with error() set if the file cannot be created.
    bool open(const QString& path, Creation creation);
    // Writes to a descriptor opened elsewhere (a pipe, say), named `name`;
    // the file owns it from now on.
    bool adopt(int fd, const QString& name);
    // Other bounds than kMaxWaitingBytes and kMaxStallMs; before open().
    void setWaitLimits(qsizetype maxWaitingBytes, int maxStallMs);

    void append(QByteArrayView bytes) { buffer_.append(bytes); }
    // The buffer itself, for writers that encode in place.
    QByteArray& buffer() { return buffer_; }
    bool full() const { return buffer_.size() >= kBufferBytes; }

    // Hands the buffer to the writer; false once writing failed or the disk
    // stalled past the bounds.
    bool flush();
    // Flushes and waits (as close() does) until the system has taken it all:
    // for a header that must be written before anything else happens.
    bool flushAndWait();
    // Asks the writer to put what it wrote on the disk (fdatasync) and to
    // check that the file still has a name; false as flush().
    bool syncToDisk();
    // Flushes, syncs and closes, waiting for the writer at most kMaxStallMs;
    // false if that fails. A file that failed already closes at once.
    bool close();
    // Closes at once: what waits for the disk is dropped, what the system
    // took stays. For stopping after the other file of a pair failed.
    void discard();

    bool isOpen() const { return writer_ != nullptr; }
    bool failed() const { return !error_.isEmpty(); }
    QString error() const { return error_; }
    QString path() const { return path_; }
    // Bytes the system has taken.
    qint64 written() const;

    struct Writer; // the writer thread and what it shares with the owner

private:
    bool fail(const QString& what);
    bool start(int fd, const QString& name);
    // Takes a failure of the writer thread or a stall; false then.
    bool checkWriter();
    // Waits until the writer has `done`, while the disk takes data; false
    // (and failed) when it stalls past maxStallMs_.
    template <typename Done>
    bool waitForWriter(Done done);
    // Lets go of the writer without waiting; it ends when its last call returns.
    void abandonWriter();

    QString path_;
    QByteArray buffer_;
    QString error_;
    qsizetype maxWaitingBytes_ = kMaxWaitingBytes;
    int maxStallMs_ = kMaxStallMs;
    std::shared_ptr<Writer> writer_;
    qint64 writtenAtClose_ = 0;
};
