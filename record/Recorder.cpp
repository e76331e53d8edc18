#include "record/Recorder.h"

#include <QDateTime>
#include <QFileInfo>

#include <algorithm>

Recorder::Recorder(QObject* parent)
    : QObject(parent)
{
    flushTimer_.setInterval(BufferedFile::kFlushIntervalMs);
    connect(&flushTimer_, &QTimer::timeout, this, &Recorder::flush);
}

Recorder::~Recorder()
{
    stop();
}

QStringList Recorder::existingFiles(const QString& base)
{
    QStringList found;
    for (const QString& path : {capturePath(base), csvPath(base)}) {
        if (QFileInfo::exists(path))
            found << path;
    }
    return found;
}

QString Recorder::start(const QString& base, const Source& source, BufferedFile::Creation creation)
{
    stop();
    if (creation == BufferedFile::Creation::NewOnly) {
        if (const QStringList existing = existingFiles(base); !existing.isEmpty())
            return tr("%1 exists already; a recording never replaces a file").arg(existing.join(tr(" and ")));
    }
    auto capture = std::make_unique<BufferedFile>();
    auto csv = std::make_unique<BufferedFile>();
    if (!capture->open(capturePath(base), creation))
        return capture->error();
    if (!csv->open(csvPath(base), creation)) {
        capture->close();
        QFile::remove(capturePath(base)); // made just now, empty
        return csv->error();
    }

    capture::Header header;
    header.startWallMs = QDateTime::currentMSecsSinceEpoch();
    header.port = source.port;
    header.device = source.device;
    header.programVersion = source.programVersion;
    capture::appendHeader(capture->buffer(), header);
    csv->append(CsvRecorder::headerRow());
    // The header is on disk before the first byte arrives.
    if (!capture->flush() || !csv->flush()) {
        const QString reason = capture->failed() ? capture->error() : csv->error();
        capture->close();
        csv->close();
        return reason;
    }

    base_ = base;
    capture_ = std::move(capture);
    csv_ = std::move(csv);
    rows_ = std::make_unique<CsvRecorder>(header.startWallMs);
    clock_.start();
    sinceSync_.start();
    flushTimer_.start();
    return {};
}

void Recorder::stop()
{
    if (!capture_)
        return;
    flushTimer_.stop();
    rows_->finish();
    csv_->append(rows_->out());
    rows_->out().resize(0); // keeps its memory for the next hand-off
    const bool ok = capture_->close() & csv_->close();
    const QString reason = capture_->failed() ? capture_->error() : csv_->error();
    capture_.reset();
    csv_.reset();
    rows_.reset();
    clock_.invalidate();
    if (!ok)
        emit failed(reason);
    emit stopped();
}

void Recorder::abandon(const QString& reason)
{
    flushTimer_.stop();
    // What was written stays as it is; nothing more goes to either file.
    capture_->close();
    csv_->close();
    capture_.reset();
    csv_.reset();
    rows_.reset();
    clock_.invalidate();
    emit failed(reason);
    emit stopped();
}

void Recorder::consume(QByteArrayView chunk)
{
    if (capture_)
        addRecord(capture::Direction::In, chunk);
}

void Recorder::sent(QByteArrayView command)
{
    if (capture_)
        addRecord(capture::Direction::Out, command);
}

void Recorder::marker(const QString& text)
{
    if (!capture_)
        return;
    const auto time = static_cast<std::uint32_t>(clock_.elapsed());
    const qsizetype at = capture_->buffer().size();
    capture::appendMarker(capture_->buffer(), time, text);
    // The record as written (its text possibly cut), for the CSV row.
    const QByteArrayView written(capture_->buffer().constData() + at + capture::kRecordHeadBytes,
                                 capture_->buffer().size() - at - capture::kRecordHeadBytes);
    rows_->add(capture::Record{capture::Direction::Marker, time, written});
    csv_->append(rows_->out());
    rows_->out().resize(0);
    if (capture_->full() || csv_->full())
        flush();
}

void Recorder::addRecord(capture::Direction direction, QByteArrayView bytes)
{
    const auto time = static_cast<std::uint32_t>(clock_.elapsed());
    while (!bytes.isEmpty()) {
        const QByteArrayView part = bytes.first(std::min<qsizetype>(bytes.size(), capture::kMaxRecordBytes));
        bytes = bytes.sliced(part.size());
        capture::appendRecord(capture_->buffer(), direction, time, part);
        rows_->add(capture::Record{direction, time, part});
    }
    csv_->append(rows_->out());
    rows_->out().resize(0); // keeps its memory for the next hand-off
    if (capture_->full() || csv_->full())
        flush();
}

void Recorder::flush()
{
    if (!capture_)
        return;
    if (!capture_->flush() || !csv_->flush()) {
        abandon(capture_->failed() ? capture_->error() : csv_->error());
        return;
    }
    if (sinceSync_.elapsed() >= kSyncIntervalMs) {
        sinceSync_.restart();
        if (!capture_->syncToDisk() || !csv_->syncToDisk())
            abandon(capture_->failed() ? capture_->error() : csv_->error());
    }
}
