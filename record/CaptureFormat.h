#pragma once
// The capture file: every byte the board sent, as it arrived, and every
// command the program sent, each with its time. docs/capture-format.md
// describes the layout for other tools; this header is its definition.
//
//   header   magic "TALVOCAP", u16 version, u16 length of the rest of the
//            header, i64 wall-clock start (ms since 1970-01-01 UTC), then
//            three strings (u16 length + UTF-8): port, device, program
//            version. A reader skips header bytes it does not know.
//   records  u8 kind ('I' board to program, 'O' program to board, 'M' a
//            marker the operator set, from version 2; 'T' a time base),
//            u32 time (ms since the time base, the start of the recording
//            until a 'T' record moves it; never decreasing as base + time),
//            u16 length (1..kMaxRecordBytes; 0..kMaxMarkerBytes for a marker,
//            whose bytes are its UTF-8 text; 8 for a time base), then that
//            many bytes.
// A u32 holds 49.7 days of milliseconds: a recording that runs longer gets a
// 'T' record (time 0, its bytes a u64: ms since the start of the recording)
// where its times would no longer fit, and the times after it count from
// there. Shorter recordings have none, so readers that predate it read them
// whole, and a longer one up to its first 'T' (an unknown kind to them).
// Version 2 added the marker records; a version 1 capture reads as before.
// All numbers are little-endian.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>

namespace capture {

inline constexpr char kMagic[8] = {'T', 'A', 'L', 'V', 'O', 'C', 'A', 'P'};
inline constexpr std::uint16_t kVersion = 2;
// The oldest version this program still reads.
inline constexpr std::uint16_t kOldestVersion = 1;
// magic + version + rest length
inline constexpr int kFixedHeaderBytes = 12;
// Bounds a reader holds a file to: a length field never makes it allocate more.
inline constexpr int kMaxHeaderRest = 8 + 3 * (2 + 1024) + 1024;
inline constexpr int kMaxHeaderText = 1024;
inline constexpr int kMaxRecordBytes = 4096;
// A marker's text, UTF-8; longer texts are cut.
inline constexpr int kMaxMarkerBytes = 1024;
// kind + time + length
inline constexpr int kRecordHeadBytes = 7;

enum class Direction : std::uint8_t {
    In = 'I', // board to program
    Out = 'O', // program to board
    Marker = 'M', // not a direction: a marker the operator set, its text as the bytes
    TimeBase = 'T', // not a direction: the times after it count from its u64 (never handed on by a reader)
};

// The latest time a record can hold after its time base.
inline constexpr std::int64_t kMaxRecordTimeMs = 0xFFFF'FFFFLL;
// A time base record's bytes: one u64.
inline constexpr int kTimeBaseBytes = 8;

struct Header {
    std::uint16_t version = kVersion;
    qint64 startWallMs = 0; // ms since 1970-01-01T00:00:00Z
    QString port;
    QString device;
    QString programVersion;
};

struct Record {
    Direction direction = Direction::In;
    std::int64_t timeMs = 0; // since the start of the recording, the time base added
    QByteArrayView bytes; // 1..kMaxRecordBytes (a marker 0..kMaxMarkerBytes); valid as long as its source
};

// Appends the encoded header. Texts longer than kMaxHeaderText are cut.
void appendHeader(QByteArray& out, const Header& header);
// Appends one record; `bytes` must hold 1..kMaxRecordBytes bytes.
void appendRecord(QByteArray& out, Direction direction, std::uint32_t timeMs, QByteArrayView bytes);
// Appends a time base record: the times of the records after it count from
// `baseMs` (ms since the start of the recording).
void appendTimeBase(QByteArray& out, std::uint64_t baseMs);
// A marker's text as a record holds it: UTF-8, cut at a character boundary
// to kMaxMarkerBytes.
QByteArray markerBytes(const QString& text);
// Appends a marker record of markerBytes(text).
void appendMarker(QByteArray& out, std::uint32_t timeMs, const QString& text);
// A marker record's text.
QString markerText(QByteArrayView bytes);

} // namespace capture
