/*
 * Finds where the readable part of a broken capture ends, and exposes that part as a device.
 * findCaptureDamage runs a CaptureReader to its end and remembers the latest forward time jump of
 * more than an hour. If the reader stopped on a problem, and at most kRecordsAfterAPause records
 * followed that jump, the start of the jumping record becomes the good end. BoundedDevice then
 * reads the wrapped device only up to an absolute offset.
 */
#include "record/CaptureDamage.h"

#include <algorithm>

namespace {

constexpr std::int64_t kSuspectJumpMs = 3600 * 1000;
// Records after a jump that make it a pause rather than damage.
constexpr qint64 kRecordsAfterAPause = 64;

QString durationText(std::int64_t ms)
{
    // Hours from ms, shown in days from 48 h on. For example, 90,000,000 ms is "25.0 h", and 2^32
    // ms is about 1193 h, shown as "49.7 days".
    const double hours = double(ms) / 3.6e6;
    return hours >= 48 ? QStringLiteral("%1 days").arg(hours / 24, 0, 'f', 1)
                       : QStringLiteral("%1 h").arg(hours, 0, 'f', 1);
}

} // namespace

std::optional<CaptureDamage> findCaptureDamage(QIODevice& in)
{
    CaptureReader reader(in);
    if (!reader.readHeader())
        return std::nullopt;
    capture::Record record;
    std::int64_t lastMs = 0;
    struct Jump {
        qint64 offset = 0;
        std::int64_t fromMs = 0;
        std::int64_t toMs = 0;
        qint64 recordsAfter = 0;
    };
    // A plain struct and a flag, not an optional: GCC takes the optional's
    // members for unset on some paths and warns.
    Jump jump;
    bool jumped = false;
    // The offset taken before each next() is where the record about to be read starts, so a jump's
    // offset leaves the jumping record itself out of the good part.
    qint64 offset = reader.offset();
    while (reader.next(record)) {
        const std::int64_t timeMs = record.timeMs;
        // Counts the records after the jump. The 65th one clears it, so a jump counts as damage
        // only when 64 or fewer records follow it before the break.
        if (jumped && ++jump.recordsAfter > kRecordsAfterAPause)
            jumped = false;
        // lastMs starts at 0, and recordsRead() > 1 keeps the first record's own time from
        // counting as a jump. A later jump replaces an earlier one.
        if (timeMs - lastMs > kSuspectJumpMs && reader.recordsRead() > 1) {
            jump = Jump{offset, lastMs, timeMs, 0};
            jumped = true;
        }
        lastMs = timeMs;
        offset = reader.offset();
    }
    // A clean end means no damage, whatever jumps there were.
    if (!reader.problem())
        return std::nullopt;
    const CaptureProblem& broke = *reader.problem();
    if (!jumped)
        return CaptureDamage{broke.offset, broke};
    CaptureProblem start{jump.offset,
                         QStringLiteral("the record there jumps %1 ahead, to %2 ms, and the capture breaks at byte "
                                        "%3: %4")
                             .arg(durationText(jump.toMs - jump.fromMs))
                             .arg(jump.toMs)
                             .arg(broke.offset)
                             .arg(broke.reason)};
    return CaptureDamage{jump.offset, start};
}

BoundedDevice::BoundedDevice(QIODevice& inner, qint64 limit)
    : inner_(inner)
    , left_(std::max<qint64>(0, limit - inner.pos()))
{
    open(QIODevice::ReadOnly);
}

qint64 BoundedDevice::bytesAvailable() const
{
    return std::min(left_, std::max<qint64>(0, inner_.bytesAvailable())) + QIODevice::bytesAvailable();
}

qint64 BoundedDevice::readData(char* data, qint64 maxSize)
{
    // Never asks inner for more than left_; at 0 that is a read of 0 bytes. A failed read (-1)
    // leaves left_ as it is.
    const qint64 got = inner_.read(data, std::min(maxSize, left_));
    if (got > 0)
        left_ -= got;
    return got;
}
