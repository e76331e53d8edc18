#pragma once
// The whole run in memory from its first event: every value of the number
// readouts, every waveform sample at full resolution, the Status and Error
// texts where they change, the commands sent and the markers set. Lookups
// by time are binary searches; the envelope of a stretch (for drawing a day
// on a thousand pixels) comes from per-bucket minima and maxima.
//
// Times are kept as milliseconds after the first event (the origin), 32
// bits, which holds 49 days; events later than that are not kept and
// full() says so. Everything the history hands out is in the source's own
// milliseconds again.
//
// Keeping a value is a few stores and no allocation except once per block,
// so a history fed at the board's rate costs next to nothing; whoever shows
// it polls revision() instead of being told about every sample.

#include "analysis/TimeSeries.h"
#include "telemetry/ReadingConsumer.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

class ReadingHistory final : public ReadingConsumer {
public:
    using ValueSeries = TimeSeries<std::int32_t>;
    using WaveSeries = TimeSeries<std::int16_t>;

    struct TextEvent {
        Readout readout = Readout::Status;
        QString text;
        std::int64_t timeMs = 0;
    };
    struct Command {
        QByteArray bytes;
        std::int64_t timeMs = 0;
    };
    struct Marker {
        int id = 0; // unique within the history, for renaming and deleting
        QString text;
        std::int64_t timeMs = 0;
    };
    struct TimedValue {
        int value = 0;
        std::int64_t timeMs = 0;
    };

    // ReadingConsumer
    void reading(const Reading& reading) override;
    void waveform(const WaveformSample& sample) override;
    void textChanged(Readout readout, const QString& text, std::int64_t timeMs) override;
    void textCompleted(Readout readout, const QString& text, std::int64_t timeMs) override;
    void commandSent(const QByteArray& command, std::int64_t timeMs) override;
    void markerSet(const QString& text, std::int64_t timeMs) override;

    // What the history holds at one moment, for reading on another thread
    // (a measurement's) while this one keeps it growing: taking one copies
    // no samples (the series' frozen views share their blocks), only the
    // commands and the markers; nothing done to the history later, clear()
    // included, changes it.
    struct Snapshot {
        std::optional<std::int64_t> origin;
        std::array<ValueSeries::Frozen, kReadoutCount> values;
        WaveSeries::Frozen wave;
        std::vector<Command> commands;
        std::vector<Marker> markers;

        bool isEmpty() const { return !origin; }
        std::int64_t offsetOf(std::int64_t timeMs) const { return timeMs - origin.value_or(0); }
        template <typename S>
        std::int64_t timeOf(const S& series, std::size_t i) const
        {
            return origin.value_or(0) + series.time(i);
        }
    };
    Snapshot snapshot() const;

    // Forgets everything, as if nothing had arrived yet.
    void clear();

    bool isEmpty() const { return !origin_; }
    // The first and the last time anything was kept (both 0 when empty).
    std::int64_t firstMs() const { return origin_.value_or(0); }
    std::int64_t lastMs() const { return origin_.value_or(0) + lastOffset_; }
    // Grows by one with every event kept: a cheap "anything new?".
    std::uint64_t revision() const { return revision_; }
    bool full() const { return full_; }

    const ValueSeries& values(Readout readout) const { return values_[readoutIndex(readout)]; }
    const WaveSeries& waveformSeries() const { return wave_; }
    const std::vector<TextEvent>& textEvents() const { return texts_; }
    const std::vector<Command>& commands() const { return commands_; }
    const std::vector<Marker>& markers() const { return markers_; }

    // Source time of an index of a series.
    template <typename S>
    std::int64_t timeOf(const S& series, std::size_t i) const
    {
        return origin_.value_or(0) + series.time(i);
    }
    // A source time as an offset for the series' lookups (may be negative
    // or beyond the last).
    std::int64_t offsetOf(std::int64_t timeMs) const { return timeMs - origin_.value_or(0); }

    // The newest value at or before `timeMs`, if any.
    std::optional<TimedValue> valueAt(Readout readout, std::int64_t timeMs) const;
    std::optional<TimedValue> waveformAt(std::int64_t timeMs) const;
    // The newest complete Status or Error text at or before `timeMs`, if any
    // (texts are kept in the order they arrived, which is their time order).
    std::optional<TextEvent> textAt(Readout readout, std::int64_t timeMs) const;

    // Markers: set one at a time (returns its id), rename, delete.
    int addMarker(const QString& text, std::int64_t timeMs);
    bool renameMarker(int id, const QString& text);
    bool removeMarker(int id);
    // All of them at once (a review showing its record's list again).
    void removeAllMarkers();

    // Heap bytes held (blocks, texts and their bookkeeping), for the
    // benchmarks and the window's status line.
    std::size_t bytes() const;

private:
    // The offset to keep `timeMs` at, or nothing when it is beyond what the
    // history holds.
    std::optional<std::uint32_t> keep(std::int64_t timeMs);

    std::optional<std::int64_t> origin_;
    std::uint32_t lastOffset_ = 0;
    std::uint64_t revision_ = 0;
    bool full_ = false;
    std::array<ValueSeries, kReadoutCount> values_;
    WaveSeries wave_;
    std::vector<TextEvent> texts_;
    std::array<QString, kReadoutCount> lastText_;
    std::vector<Command> commands_;
    std::vector<Marker> markers_;
    int nextMarkerId_ = 1;
};
