#pragma once
// Records a live session from its chunk pipeline: as a byte consumer every
// chunk the board sent, and as a reading consumer every command the program
// sent, go into the capture file as records; the readings go through a
// CsvRecorder into the CSV file beside it, so the CSV is what an export of
// the capture gives. A recording started in the middle of the board's
// stream begins at its next header byte: bytes before it mean nothing
// without the state the decoder had, and an export would read them
// differently from the live decoder. Both files are buffered and
// flushed every BufferedFile::kFlushIntervalMs and synced to the disk once
// a second, so a killed program loses at most the last second.
//
// A write error, a disk that takes no data for too long, or the files
// removed stop the recording: both files are closed as they are, failed()
// tells why, and the program goes on without it.

#include "record/BufferedFile.h"
#include "record/CaptureFormat.h"
#include "record/CsvRecorder.h"
#include "telemetry/ByteConsumer.h"
#include "telemetry/ReadingConsumer.h"

#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <memory>

class Decoder;

class Recorder : public QObject, public ByteConsumer, public ReadingConsumer {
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
    // Why a recording over `existing` (one or two paths) does not start.
    static QString refusalToReplace(const QStringList& existing);

    struct Source {
        QString port;
        QString device;
        QString programVersion;
        // The start of the recording on the pipeline's clock: record times
        // count from here.
        std::int64_t clockAtStartMs = 0;
    };

    // The pipeline's decoder, to know where a recording may begin. Without
    // one every recording begins with the next chunk.
    void follow(const Decoder* decoder) { decoder_ = decoder; }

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
    // Hands everything recorded so far to the system and waits until it has
    // it, so the capture file holds the whole recording up to now (to take
    // its SHA-256). False when the recording stopped on a write error.
    bool flushAndWait();
    // The recording's start on the pipeline's clock: a record's time in the
    // capture is its pipeline time less this.
    std::int64_t clockAtStartMs() const { return originMs_; }

    void consume(QByteArrayView chunk, std::int64_t timeMs) override;

    void reading(const Reading& reading) override;
    void waveform(const WaveformSample& sample) override;
    void textChanged(Readout readout, const QString& text, std::int64_t timeMs) override;
    void textCompleted(Readout readout, const QString& text, std::int64_t timeMs) override;
    // Bytes of a command as far as the device took them, when it took them.
    void commandSent(const QByteArray& command, std::int64_t timeMs) override;
    void markerSet(const QString& text, std::int64_t timeMs) override;

signals:
    // A write error stopped the recording.
    void failed(const QString& reason);
    void stopped();

private:
    void addRecord(capture::Direction direction, QByteArrayView bytes, std::int64_t timeMs);
    // The record time of lastRecordMs_: after the time base, which moves
    // (with a time base record) when the time no longer fits in 32 bits.
    std::uint32_t recordTime();
    void handOnRows();
    // Whether the readings decoded now belong to the recording.
    bool rowsWanted() const;
    void abandon(const QString& reason);

    QString base_;
    std::unique_ptr<BufferedFile> capture_;
    std::unique_ptr<BufferedFile> csv_;
    std::unique_ptr<CsvRecorder> rows_;
    const Decoder* decoder_ = nullptr;
    std::int64_t originMs_ = 0;
    std::int64_t lastRecordMs_ = 0;
    std::int64_t timeBaseMs_ = 0; // since originMs_
    // Waiting for the first header byte of a recording started mid-stream.
    bool waitingForHeader_ = false;
    std::uint64_t headersAtStart_ = 0;
    QElapsedTimer clock_;
    QElapsedTimer sinceSync_;
    QTimer flushTimer_;
};
