/*
 * Stores everything a ReadingConsumer receives as offsets from the first kept event's time, which
 * keep() fixes as the origin. Every incoming event passes through keep(), which rejects times too
 * far after the origin and bumps revision_. Values and waveform samples go into TimeSeries, while
 * texts, commands and markers go into vectors. Lookups turn a source time into an offset and
 * binary-search the series, and snapshot() hands out frozen views for another thread.
 */
#include "analysis/ReadingHistory.h"

#include <algorithm>
#include <iterator>
#include <limits>

std::optional<std::uint32_t> ReadingHistory::keep(std::int64_t timeMs)
{
    if (!origin_)
        origin_ = timeMs;
    // Events earlier than the origin are kept at offset 0 rather than at a negative offset.
    const std::int64_t offset = std::max<std::int64_t>(0, timeMs - *origin_);
    // Once an offset passes the 32-bit range, about 49 days, the event is dropped and full_ stays
    // set until clear().
    if (offset > std::numeric_limits<std::uint32_t>::max()) {
        full_ = true;
        return std::nullopt;
    }
    const auto kept = static_cast<std::uint32_t>(offset);
    // A maximum, so an event arriving out of order does not move lastMs() back.
    lastOffset_ = std::max(lastOffset_, kept);
    ++revision_;
    return kept;
}

void ReadingHistory::reading(const Reading& reading)
{
    const std::size_t index = readoutIndex(reading.readout);
    // A readout index beyond the series is ignored before keep(), so it neither sets the origin
    // nor bumps the revision.
    if (index >= values_.size())
        return;
    if (const auto offset = keep(reading.timeMs))
        values_[index].append(*offset, reading.value);
}

void ReadingHistory::waveform(const WaveformSample& sample)
{
    // The board's samples are 0..1024 tenths; the clamp only guards the
    // narrow type against a source that is not the board.
    const int tenths = std::clamp(sample.tenths, int(std::numeric_limits<std::int16_t>::min()),
                                  int(std::numeric_limits<std::int16_t>::max()));
    if (const auto offset = keep(sample.timeMs))
        wave_.append(*offset, static_cast<std::int16_t>(tenths));
}

void ReadingHistory::textChanged(Readout, const QString&, std::int64_t)
{
    // Only complete texts are events; a text as it grows is not.
}

void ReadingHistory::textCompleted(Readout readout, const QString& text, std::int64_t timeMs)
{
    const std::size_t index = readoutIndex(readout);
    // A text equal to the readout's last stored one is no event, and lastText_ changes only after
    // keep() accepts the time, so a dropped text is not remembered.
    if (index >= lastText_.size() || text == lastText_[index])
        return;
    if (!keep(timeMs))
        return;
    lastText_[index] = text;
    texts_.push_back({readout, text, timeMs});
}

void ReadingHistory::commandSent(const QByteArray& command, std::int64_t timeMs)
{
    if (keep(timeMs))
        commands_.push_back({command, timeMs});
}

void ReadingHistory::markerSet(const QString& text, std::int64_t timeMs)
{
    addMarker(text, timeMs);
}

int ReadingHistory::addMarker(const QString& text, std::int64_t timeMs)
{
    // 0 signals a dropped marker; ids start at 1, so 0 never names a marker.
    if (!keep(timeMs))
        return 0;
    const Marker marker{nextMarkerId_++, text, timeMs};
    // Markers set in review may land anywhere in the run: keep them in time order.
    const auto at = std::upper_bound(markers_.begin(), markers_.end(), timeMs,
                                     [](std::int64_t t, const Marker& m) { return t < m.timeMs; });
    // upper_bound places a marker after those with the same time, so markers with equal times stay
    // in the order they were added.
    markers_.insert(at, marker);
    return marker.id;
}

bool ReadingHistory::renameMarker(int id, const QString& text)
{
    const auto it = std::find_if(markers_.begin(), markers_.end(), [id](const Marker& m) { return m.id == id; });
    if (it == markers_.end())
        return false;
    it->text = text;
    ++revision_;
    return true;
}

bool ReadingHistory::removeMarker(int id)
{
    const auto it = std::find_if(markers_.begin(), markers_.end(), [id](const Marker& m) { return m.id == id; });
    if (it == markers_.end())
        return false;
    markers_.erase(it);
    ++revision_;
    return true;
}

void ReadingHistory::removeAllMarkers()
{
    markers_.clear();
    ++revision_;
}

ReadingHistory::Snapshot ReadingHistory::snapshot() const
{
    Snapshot s;
    s.origin = origin_;
    for (std::size_t r = 0; r < values_.size(); ++r)
        s.values[r] = values_[r].frozen();
    s.wave = wave_.frozen();
    s.commands = commands_;
    s.markers = markers_;
    return s;
}

// Assigning a default history also restarts revision() at 0 and marker ids at 1.
void ReadingHistory::clear()
{
    *this = ReadingHistory();
}

namespace {

template <typename S>
std::optional<ReadingHistory::TimedValue> newestAtOrBefore(const S& series, std::int64_t offset, std::int64_t origin)
{
    // The first index after the offset, minus one, is the newest value at or before it: times 0,
    // 100 and 200 with offset 150 give index 1.
    const std::size_t after = series.upperBound(offset);
    if (after == 0)
        return std::nullopt;
    return ReadingHistory::TimedValue{int(series.value(after - 1)), origin + series.time(after - 1)};
}

} // namespace

std::optional<ReadingHistory::TimedValue> ReadingHistory::valueAt(Readout readout, std::int64_t timeMs) const
{
    if (isEmpty() || readoutIndex(readout) >= values_.size())
        return std::nullopt;
    return newestAtOrBefore(values(readout), offsetOf(timeMs), *origin_);
}

std::optional<ReadingHistory::TimedValue> ReadingHistory::waveformAt(std::int64_t timeMs) const
{
    if (isEmpty())
        return std::nullopt;
    return newestAtOrBefore(wave_, offsetOf(timeMs), *origin_);
}

std::optional<ReadingHistory::TextEvent> ReadingHistory::textAt(Readout readout, std::int64_t timeMs) const
{
    // partition_point needs texts_ in time order; the reverse search then walks back from the last
    // text at or before timeMs to that readout's newest text.
    const auto after = std::partition_point(texts_.begin(), texts_.end(),
                                            [timeMs](const TextEvent& e) { return e.timeMs <= timeMs; });
    const auto newest = std::find_if(std::make_reverse_iterator(after), texts_.rend(),
                                     [readout](const TextEvent& e) { return e.readout == readout; });
    if (newest == texts_.rend())
        return std::nullopt;
    return *newest;
}

std::size_t ReadingHistory::bytes() const
{
    std::size_t total = wave_.bytes();
    for (const ValueSeries& s : values_)
        total += s.bytes();
    for (const TextEvent& e : texts_)
        total += sizeof e + std::size_t(e.text.capacity()) * sizeof(QChar);
    for (const Command& c : commands_)
        total += sizeof c + std::size_t(c.bytes.capacity());
    for (const Marker& m : markers_)
        total += sizeof m + std::size_t(m.text.capacity()) * sizeof(QChar);
    return total;
}
