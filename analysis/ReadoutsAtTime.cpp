/*
 * Walks the readout table once, taking each text readout's newest text and each number readout's
 * newest value at or before the moment.
 */
#include "analysis/ReadoutsAtTime.h"

#include "analysis/ReadingHistory.h"
#include "protocol/ReadoutTable.h"

ReadoutsAtTime readoutsAt(const ReadingHistory& history, std::int64_t timeMs)
{
    ReadoutsAtTime at;
    at.timeMs = timeMs;
    for (const ReadoutInfo& info : kReadoutTable) {
        const std::size_t i = readoutIndex(info.readout);
        if (info.kind == ReadoutKind::Text) {
            if (const auto text = history.textAt(info.readout, timeMs))
                at.texts[i] = text->text;
        } else if (const auto value = history.valueAt(info.readout, timeMs)) {
            at.readings[i] = Reading{info.readout, value->value, value->timeMs};
            // Only a value strictly older than the limit counts: a value exactly 10 s old is not
            // stale.
            at.stale[i] = timeMs - value->timeMs > kReadoutStaleAfterMs;
        }
    }
    return at;
}
