#pragma once
// Captures made in memory for the tests: a header and records, encoded as
// the recorder writes them.

#include "record/CaptureFormat.h"

#include <QByteArray>
#include <QList>

struct CaptureBytes {
    QByteArray bytes;
    QList<qsizetype> recordEnds; // offset after the header, then after each record

    explicit CaptureBytes(qint64 startWallMs = 1'765'000'000'000)
    {
        capture::Header header;
        header.startWallMs = startWallMs;
        header.port = QStringLiteral("COM1");
        header.device = QStringLiteral("/dev/ttyS0");
        header.programVersion = QStringLiteral("1.0.0");
        capture::appendHeader(bytes, header);
        recordEnds << bytes.size();
    }

    CaptureBytes& in(std::uint32_t timeMs, QByteArrayView data) { return add(capture::Direction::In, timeMs, data); }
    CaptureBytes& out(std::uint32_t timeMs, QByteArrayView data) { return add(capture::Direction::Out, timeMs, data); }
    CaptureBytes& timeBase(std::uint64_t baseMs)
    {
        capture::appendTimeBase(bytes, baseMs);
        recordEnds << bytes.size();
        return *this;
    }
    CaptureBytes& add(capture::Direction direction, std::uint32_t timeMs, QByteArrayView data)
    {
        capture::appendRecord(bytes, direction, timeMs, data);
        recordEnds << bytes.size();
        return *this;
    }
};
