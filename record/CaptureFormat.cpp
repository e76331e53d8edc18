/*
 * Encodes the capture format's header and records into a caller's byte array, with every number
 * little-endian. The append functions only append, so a writer calls them in file order: the
 * header first, then records, markers and time bases as they happen. markerBytes cuts a marker's
 * text to the marker bound.
 */
#include "record/CaptureFormat.h"

#include <QtEndian>

namespace capture {

namespace {

template <typename T>
void appendLittle(QByteArray& out, T value)
{
    char bytes[sizeof(T)];
    qToLittleEndian(value, bytes);
    out.append(bytes, sizeof(T));
}

void appendText(QByteArray& out, const QString& text)
{
    QByteArray utf8 = text.toUtf8();
    // Capped in bytes so the u16 length fits and a reader's kMaxHeaderText bound accepts it.
    if (utf8.size() > kMaxHeaderText)
        utf8.truncate(kMaxHeaderText);
    appendLittle(out, static_cast<std::uint16_t>(utf8.size()));
    out.append(utf8);
}

} // namespace

void appendHeader(QByteArray& out, const Header& header)
{
    // The rest is built first because its byte length has to come before it in the output.
    QByteArray rest;
    appendLittle(rest, static_cast<qint64>(header.startWallMs));
    appendText(rest, header.port);
    appendText(rest, header.device);
    appendText(rest, header.programVersion);

    out.append(kMagic, sizeof kMagic);
    appendLittle(out, kVersion);
    appendLittle(out, static_cast<std::uint16_t>(rest.size()));
    out.append(rest);
}

void appendRecord(QByteArray& out, Direction direction, std::uint32_t timeMs, QByteArrayView bytes)
{
    Q_ASSERT(direction == Direction::Marker ? bytes.size() <= kMaxMarkerBytes
                                            : bytes.size() >= 1 && bytes.size() <= kMaxRecordBytes);
    // Kind, u32 time and u16 length make up the kRecordHeadBytes (7) bytes that a reader checks
    // before the body.
    out.append(static_cast<char>(direction));
    appendLittle(out, timeMs);
    appendLittle(out, static_cast<std::uint16_t>(bytes.size()));
    out.append(bytes);
}

void appendTimeBase(QByteArray& out, std::uint64_t baseMs)
{
    out.append(static_cast<char>(Direction::TimeBase));
    // Time 0 and length kTimeBaseBytes are what a reader requires of a time base.
    appendLittle(out, std::uint32_t{0});
    appendLittle(out, static_cast<std::uint16_t>(kTimeBaseBytes));
    appendLittle(out, baseMs);
}

QByteArray markerBytes(const QString& text)
{
    QByteArray utf8 = text.toUtf8();
    if (utf8.size() > kMaxMarkerBytes) {
        qsizetype cut = kMaxMarkerBytes;
        // Not inside a character: continuation bytes are 10xxxxxx.
        while (cut > 0 && (static_cast<std::uint8_t>(utf8.at(cut)) & 0xC0) == 0x80)
            --cut;
        utf8.truncate(cut);
    }
    return utf8;
}

void appendMarker(QByteArray& out, std::uint32_t timeMs, const QString& text)
{
    appendRecord(out, Direction::Marker, timeMs, markerBytes(text));
}

QString markerText(QByteArrayView bytes)
{
    return QString::fromUtf8(bytes);
}

} // namespace capture
