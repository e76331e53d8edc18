/*
 * Parses a capture from a QIODevice through one growing buffer. pos_ marks the next unread byte
 * and bufferStart_ the file offset of buffer_[0], so offset() is their sum. readHeader() must run
 * first; next() then calls readOne() until it gets a record that is not a time base. Any failed
 * check goes through fail(), which sets problem_, and from then on next() returns false at once. A
 * clean end leaves problem_ empty, which is how callers tell an end from damage.
 */
#include "record/CaptureReader.h"

#include <QIODevice>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace {

constexpr qsizetype kBlockBytes = 256 * 1024;
// The latest start whose records (up to 2^32 - 1 ms later) all fall within
// 9999: every wall time of the CSV is then a valid date, never running back.
constexpr qint64 kLatestWallMs = 253'402'300'799'999;
// A start no later than this keeps start + 2^32 - 1 ms within kLatestWallMs; readHeader refuses
// any later start.
constexpr qint64 kLatestStartMs = kLatestWallMs - capture::kMaxRecordTimeMs;

template <typename T>
T little(const char* at)
{
    return qFromLittleEndian<T>(at);
}

} // namespace

CaptureReader::CaptureReader(QIODevice& in)
    : in_(in)
{
}

bool CaptureReader::fail(qint64 offset, QString reason)
{
    // Returns false so callers can write return fail(...).
    problem_ = CaptureProblem{offset, std::move(reason)};
    return false;
}

// Makes sure `need` bytes wait from pos_ on; false when the file (or a read
// error) ends first. `need` is bounded by the format, so is the buffer.
bool CaptureReader::fill(qsizetype need)
{
    // Enough bytes already wait after pos_: no read and no move.
    if (buffer_.size() - pos_ >= need)
        return true;
    // Moves the unread bytes to the front. The data moves, so a Record.bytes from an earlier call
    // no longer points at it.
    if (pos_ > 0) {
        buffer_.remove(0, pos_);
        bufferStart_ += pos_;
        pos_ = 0;
    }
    while (buffer_.size() < need && !readError_) {
        const qsizetype have = buffer_.size();
        // A block, or what the device says is left if that is less.
        const qint64 left = in_.bytesAvailable();
        const qsizetype block = left > 0 && left < kBlockBytes ? static_cast<qsizetype>(left) : kBlockBytes;
        // Reads at least what is missing, so the buffer stays under need plus kBlockBytes. For a
        // device that reports 100 bytes left, block is 100 rather than 256 KiB.
        const qsizetype want = std::max(need - have, block);
        buffer_.resize(have + want);
        const qint64 got = in_.read(buffer_.data() + have, want);
        if (got < 0) {
            // Sticky: later fills stop reading, and callers report the device's error string
            // instead of a cut-off.
            readError_ = true;
            buffer_.resize(have);
            break;
        }
        buffer_.resize(have + got);
        // A read of 0 bytes is the end of the data.
        if (got == 0)
            break;
    }
    return buffer_.size() >= need;
}

bool CaptureReader::readHeader()
{
    using namespace capture;
    const auto readFailure = [this] { return QStringLiteral("cannot read the file: %1").arg(in_.errorString()); };

    // A read error and a wrong start both land here, and readError_ picks the reason.
    if (!fill(sizeof kMagic) || std::memcmp(buffer_.constData(), kMagic, sizeof kMagic) != 0) {
        if (readError_)
            return fail(0, readFailure());
        return fail(0, QStringLiteral("not a Talvo capture (it does not start with TALVOCAP)"));
    }
    if (!fill(kFixedHeaderBytes))
        return fail(buffer_.size(), QStringLiteral("the header is cut off"));
    const char* at = buffer_.constData();
    // The version sits at byte 8 and the rest length at byte 10, both inside the fixed 12 bytes.
    header_.version = little<std::uint16_t>(at + 8);
    const std::uint16_t rest = little<std::uint16_t>(at + 10);
    if (header_.version < kOldestVersion || header_.version > kVersion)
        return fail(8,
                    QStringLiteral("capture format version %1; this program reads versions %2 to %3")
                        .arg(header_.version)
                        .arg(kOldestVersion)
                        .arg(kVersion));
    // The minimum is 14: 8 for the start time plus three 2-byte text lengths. The upper bound caps
    // the fill below.
    if (rest < 8 + 3 * 2 || rest > kMaxHeaderRest)
        return fail(10, QStringLiteral("the header length %1 is out of bounds").arg(rest));
    if (!fill(kFixedHeaderBytes + rest))
        return fail(buffer_.size(), readError_ ? readFailure() : QStringLiteral("the header is cut off"));

    at = buffer_.constData() + kFixedHeaderBytes;
    const char* end = at + rest;
    // pos_ is still 0 while the header is read, so bufferStart_ is 0 and pointer differences from
    // buffer_ are file offsets.
    header_.startWallMs = little<qint64>(at);
    if (header_.startWallMs < 0 || header_.startWallMs > kLatestStartMs)
        return fail(at - buffer_.constData(),
                    QStringLiteral("the start time %1 ms is outside the years 1970 to 9999").arg(header_.startWallMs));
    at += 8;
    for (QString* text : {&header_.port, &header_.device, &header_.programVersion}) {
        if (end - at < 2)
            return fail(at - buffer_.constData(), QStringLiteral("the header's texts are cut off"));
        const std::uint16_t length = little<std::uint16_t>(at);
        at += 2;
        // Each length is checked against both the text bound and what is left of rest, so no read
        // runs past the header.
        if (length > kMaxHeaderText || end - at < length)
            return fail(at - 2 - buffer_.constData(), QStringLiteral("a header text is out of bounds"));
        *text = QString::fromUtf8(at, length);
        at += length;
    }
    pos_ = kFixedHeaderBytes + rest; // anything after the known texts is skipped
    return true;
}

bool CaptureReader::next(capture::Record& record)
{
    using namespace capture;
    // Damage is final: the reader never resumes after it.
    if (problem_)
        return false;
    for (;;) {
        if (!readOne(record))
            return false;
        if (record.direction != Direction::TimeBase)
            return true;
    }
}

bool CaptureReader::readOne(capture::Record& record)
{
    using namespace capture;
    if (!fill(1)) {
        if (readError_)
            return fail(offset(), QStringLiteral("cannot read the file: %1").arg(in_.errorString()));
        // No problem_ is set here, so problem() stays empty.
        return false; // a clean end, between two records
    }
    const qint64 start = offset();
    const auto cutOff = [&](qsizetype need) {
        if (readError_)
            return fail(start, QStringLiteral("cannot read the file: %1").arg(in_.errorString()));
        return fail(start,
                    QStringLiteral("record %1 is cut off: it needs %2 bytes, the file has %3 more")
                        .arg(records_ + 1)
                        .arg(need)
                        .arg(buffer_.size() - pos_));
    };
    // The kind is checked before the rest of the head is filled, so an unknown kind is named even
    // when the file ends right after it.
    const char kind = buffer_.at(pos_);
    // Markers came with version 2, time bases after it: in a version 1
    // capture an 'M' or a 'T' is damage.
    const bool marker = kind == static_cast<char>(Direction::Marker) && header_.version >= 2;
    const bool timeBase = kind == static_cast<char>(Direction::TimeBase) && header_.version >= 2;
    if (kind != static_cast<char>(Direction::In) && kind != static_cast<char>(Direction::Out) && !marker && !timeBase)
        return fail(start,
                    QStringLiteral("record %1 has the unknown kind 0x%2")
                        .arg(records_ + 1)
                        .arg(static_cast<std::uint8_t>(kind), 2, 16, QChar(u'0')));
    if (!fill(kRecordHeadBytes))
        return cutOff(kRecordHeadBytes);
    const char* at = buffer_.constData() + pos_;
    const std::uint32_t time = little<std::uint32_t>(at + 1);
    const std::uint16_t length = little<std::uint16_t>(at + 5);
    const int minLength = timeBase ? kTimeBaseBytes : marker ? 0 : 1;
    const int maxLength = timeBase ? kTimeBaseBytes : marker ? kMaxMarkerBytes : kMaxRecordBytes;
    // A marker may have 0..1024 bytes, a time base exactly 8, any other record 1..4096. This runs
    // before the body fill, so a bad length never makes the buffer grow.
    if (length < minLength || length > maxLength)
        return fail(start,
                    QStringLiteral("record %1 has the length %2, outside %3..%4")
                        .arg(records_ + 1)
                        .arg(length)
                        .arg(minLength)
                        .arg(maxLength));
    if (timeBase && time != 0)
        return fail(start, QStringLiteral("record %1, a time base, has the time %2 instead of 0")
                               .arg(records_ + 1)
                               .arg(time));
    // With base 0, a record at 4999 ms after one at 5000 ms fails here. A time base's own time is
    // 0, so it is checked through its base instead.
    if (!timeBase && timeBase_ + time < lastTime_)
        return fail(start,
                    QStringLiteral("record %1 goes back in time (%2 ms after %3 ms)")
                        .arg(records_ + 1)
                        .arg(timeBase_ + time)
                        .arg(lastTime_));
    if (!fill(kRecordHeadBytes + length))
        return cutOff(kRecordHeadBytes + length);

    std::int64_t absolute = timeBase_ + time;
    if (timeBase) {
        // Read only after the fill above has covered the 8 body bytes. The base may not fall
        // before lastTime_. readHeader's start check keeps the upper bound, kLatestWallMs -
        // kMaxRecordTimeMs - startWallMs, non-negative.
        const std::uint64_t base = little<std::uint64_t>(buffer_.constData() + pos_ + kRecordHeadBytes);
        // Every time after it stays a valid date of the years to 9999.
        if (base < static_cast<std::uint64_t>(lastTime_)
            || base > static_cast<std::uint64_t>(kLatestWallMs - kMaxRecordTimeMs - header_.startWallMs))
            return fail(start, QStringLiteral("record %1 sets the time base %2 ms, before %3 ms or past the year 9999")
                                   .arg(records_ + 1)
                                   .arg(base)
                                   .arg(lastTime_));
        timeBase_ = static_cast<std::int64_t>(base);
        // A time base's own time is its base, so lastTime_ moves to it below.
        absolute = timeBase_;
    }

    record.direction = static_cast<Direction>(kind);
    record.timeMs = absolute;
    // Points into buffer_, so it is valid only until a later fill moves or grows the buffer.
    record.bytes = QByteArrayView(buffer_.constData() + pos_ + kRecordHeadBytes, length);
    pos_ += kRecordHeadBytes + length;
    lastTime_ = absolute;
    // Time bases count too, so the record numbers in reasons and recordsRead() include them.
    ++records_;
    return true;
}
