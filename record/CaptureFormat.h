#pragma once
// The capture file: every byte the board sent, as it arrived, and every
// command the program sent, each with its time. docs/capture-format.md
// describes the layout for other tools; this header is its definition.
//
//   header   magic "TALVOCAP", u16 version, u16 length of the rest of the
//            header, i64 wall-clock start (ms since 1970-01-01 UTC), then
//            three strings (u16 length + UTF-8): port, device, program
//            version. A reader skips header bytes it does not know.
//   records  u8 kind ('I' board to program, 'O' program to board), u32 time
//            (ms since the start of the recording, never decreasing), u16
//            length (1..kMaxRecordBytes), then that many bytes.
// All numbers are little-endian.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>

namespace capture {

inline constexpr char kMagic[8] = {'T', 'A', 'L', 'V', 'O', 'C', 'A', 'P'};
inline constexpr std::uint16_t kVersion = 1;
// magic + version + rest length
inline constexpr int kFixedHeaderBytes = 12;
// Bounds a reader holds a file to: a length field never makes it allocate more.
inline constexpr int kMaxHeaderRest = 8 + 3 * (2 + 1024) + 1024;
inline constexpr int kMaxHeaderText = 1024;
inline constexpr int kMaxRecordBytes = 4096;
// kind + time + length
inline constexpr int kRecordHeadBytes = 7;

enum class Direction : std::uint8_t {
    In = 'I', // board to program
    Out = 'O', // program to board
};

struct Header {
    std::uint16_t version = kVersion;
    qint64 startWallMs = 0; // ms since 1970-01-01T00:00:00Z
    QString port;
    QString device;
    QString programVersion;
};

struct Record {
    Direction direction = Direction::In;
    std::uint32_t timeMs = 0;
    QByteArrayView bytes; // 1..kMaxRecordBytes; valid as long as its source
};

// Appends the encoded header. Texts longer than kMaxHeaderText are cut.
void appendHeader(QByteArray& out, const Header& header);
// Appends one record; `bytes` must hold 1..kMaxRecordBytes bytes.
void appendRecord(QByteArray& out, Direction direction, std::uint32_t timeMs, QByteArrayView bytes);

} // namespace capture
