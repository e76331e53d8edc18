#pragma once
// Reads a capture file as a stream of records, from the start, in blocks.
// A capture may come from someone else: every length is checked against the
// format's bounds before anything is read or allocated, and the first thing
// that does not fit (a cut-off record, an unknown kind, a length out of
// bounds, a time running backwards, a read error) ends the stream cleanly,
// with the byte offset where it stopped and why.

#include "record/CaptureFormat.h"

#include <QByteArray>
#include <QString>

#include <optional>

class QIODevice;

struct CaptureProblem {
    qint64 offset = 0; // byte offset in the file where reading stopped
    QString reason;
};

class CaptureReader {
public:
    explicit CaptureReader(QIODevice& in);

    // Reads and checks the header. False: not a capture, or one this program
    // cannot read; problem() says why.
    bool readHeader();
    const capture::Header& header() const { return header_; }

    // The next record, its time counted from the start of the recording (a
    // time base record moves where times count from and is not handed on);
    // its bytes stay valid until the next call. False at the end of the file
    // or at damage (problem() is set then).
    bool next(capture::Record& record);

    const std::optional<CaptureProblem>& problem() const { return problem_; }
    qint64 recordsRead() const { return records_; }
    // Where the next record starts (after the last one read).
    qint64 offset() const { return bufferStart_ + pos_; }

private:
    bool fill(qsizetype need);
    // One record of any kind, a time base too.
    bool readOne(capture::Record& record);
    bool fail(qint64 offset, QString reason);

    QIODevice& in_;
    QByteArray buffer_;
    qsizetype pos_ = 0;
    qint64 bufferStart_ = 0; // file offset of buffer_[0]
    bool readError_ = false;
    capture::Header header_;
    std::optional<CaptureProblem> problem_;
    std::int64_t timeBase_ = 0; // the last 'T' record's
    std::int64_t lastTime_ = 0; // the time base added
    qint64 records_ = 0;
};
