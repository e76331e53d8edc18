#pragma once
// Records a live session: every chunk the receive pump hands on (add it
// after the decoder) and every command the program sent go into the
// capture file as records, and the very same records go through a
// CsvRecorder into the CSV file beside it. Both files are buffered and
// flushed every BufferedFile::kFlushIntervalMs and synced to the disk once
// a second, so a killed program loses at most the last second.
//
// A write error stops the recording: both files are closed as they are,
// failed() tells why, and the program goes on without it.

#include "link/ByteConsumer.h"
#include "record/BufferedFile.h"
#include "record/CaptureFormat.h"
#include "record/CsvRecorder.h"

#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <memory>

class Recorder : public QObject, public ByteConsumer {
    Q_OBJECT
public:
    static constexpr int kSyncIntervalMs = 1000;

    explicit Recorder(QObject* parent = nullptr);
    ~Recorder() override;

    // The two files of a recording named `base`.
    static QString capturePath(const QString& base) { return base + QStringLiteral(".tcap"); }
    static QString csvPath(const QString& base) { return base + QStringLiteral(".csv"); }
    // Those of them that exist already.
    static QStringList existingFiles(const QString& base);

    struct Source {
        QString port;
        QString device;
        QString programVersion;
    };

    // Starts a recording; returns why it could not, or an empty text. Never
    // replaces a file unless `creation` says the operator agreed.
    QString start(const QString& base, const Source& source,
                  BufferedFile::Creation creation = BufferedFile::Creation::NewOnly);
    // Ends the recording in order: the last text, flush, sync, close.
    void stop();

    bool isRecording() const { return capture_ != nullptr; }
    QString base() const { return base_; }
    qint64 elapsedMs() const { return clock_.isValid() ? clock_.elapsed() : 0; }

    // Hands what is buffered to the system now, and syncs it to the disk if
    // the last sync is kSyncIntervalMs ago; the timer calls this every
    // BufferedFile::kFlushIntervalMs.
    void flush();

    void consume(QByteArrayView chunk) override;
    // A command the program wrote to the board.
    void sent(QByteArrayView command);
    // A marker the operator set, with its optional short text.
    void marker(const QString& text);

signals:
    // A write error stopped the recording.
    void failed(const QString& reason);
    void stopped();

private:
    void addRecord(capture::Direction direction, QByteArrayView bytes);
    void abandon(const QString& reason);

    QString base_;
    std::unique_ptr<BufferedFile> capture_;
    std::unique_ptr<BufferedFile> csv_;
    std::unique_ptr<CsvRecorder> rows_;
    QElapsedTimer clock_;
    QElapsedTimer sinceSync_;
    QTimer flushTimer_;
};
