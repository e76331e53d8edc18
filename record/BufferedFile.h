#pragma once
// A file written through a buffer in memory, for the recording's two files.
// The owner appends and calls flush() at least every kFlushIntervalMs (and
// syncToDisk() about once a second): what was flushed is with the operating
// system and survives the program being killed; what was synced survives a
// power cut as far as the disk keeps its promises. The first failure is
// kept and every later call does nothing, so the owner can stop in order.

#include <QByteArray>
#include <QFile>
#include <QString>

class BufferedFile {
public:
    enum class Creation {
        NewOnly, // fail if the file exists
        Replace, // the operator agreed to replace it
    };

    static constexpr int kFlushIntervalMs = 250;
    // More than this in the buffer is written at once.
    static constexpr qsizetype kBufferBytes = 64 * 1024;

    // False with error() set if the file cannot be created.
    bool open(const QString& path, Creation creation);

    void append(QByteArrayView bytes) { buffer_.append(bytes); }
    // The buffer itself, for writers that encode in place.
    QByteArray& buffer() { return buffer_; }
    bool full() const { return buffer_.size() >= kBufferBytes; }

    // Hands the buffer to the operating system; false on a write error.
    bool flush();
    // Asks the system to put what was flushed on the disk (fdatasync).
    bool syncToDisk();
    // Flushes and closes; false if that fails.
    bool close();

    bool isOpen() const { return file_.isOpen(); }
    bool failed() const { return !error_.isEmpty(); }
    QString error() const { return error_; }
    QString path() const { return file_.fileName(); }
    qint64 written() const { return written_; }

private:
    bool fail(const QString& what);

    QFile file_;
    QByteArray buffer_;
    QString error_;
    qint64 written_ = 0;
    bool unsynced_ = false;
};
