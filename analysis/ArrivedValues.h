#pragma once
// Values of a long run as they arrived, kept compactly until the analysis
// takes them: arrival times as 32-bit milliseconds after the first arrival,
// values as the board sent them (10 bits: tenths of mmHg for the waveform;
// wider ones widen the store),
// both in fixed blocks so that growing never copies what is kept. A week of
// waveform at 50 samples a second is 30 million samples: 180 MB here, 480 MB
// as the doubles the analysis reads. What it hands out is what those doubles
// would have been: the arrival in seconds as ms / 1000.0.

#include "analysis/SeriesTimes.h"
#include "analysis/TimeSeries.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>

namespace analysis {

class ArrivedValues {
public:
    void append(std::int64_t timeMs, int value)
    {
        if (size() == 0 && !wide_)
            originMs_ = timeMs;
        const std::int64_t offset = timeMs - originMs_;
        if (!wide_ && (offset < 0 || offset > std::int64_t(std::numeric_limits<std::uint32_t>::max())))
            widen();
        if (wide_)
            wide_->push_back(timeMs);
        else
            offsets_.push_back(static_cast<std::uint32_t>(offset));
        if (!wideValues_
            && (value < std::numeric_limits<std::int16_t>::min() || value > std::numeric_limits<std::int16_t>::max()))
            widenValues();
        if (wideValues_)
            wideValues_->push_back(value);
        else
            values_.push_back(static_cast<std::int16_t>(value));
        ++size_;
    }

    std::size_t size() const { return size_; }
    bool empty() const { return size() == 0; }
    std::int64_t timeMs(std::size_t i) const { return wide_ ? (*wide_)[i] : originMs_ + std::int64_t(offsets_[i]); }
    // The arrival in seconds, as the analysis takes it.
    double operator[](std::size_t i) const { return static_cast<double>(timeMs(i)) / 1000.0; }
    int value(std::size_t i) const { return wideValues_ ? (*wideValues_)[i] : values_[i]; }

    // The arrival times in seconds, as a series keeps them.
    SeriesTimes times() const
    {
        if (wide_) {
            std::vector<double> t(size());
            for (std::size_t i = 0; i < t.size(); ++i)
                t[i] = (*this)[i];
            return SeriesTimes(std::move(t));
        }
        std::vector<std::uint32_t> offsets(size());
        for (std::size_t i = 0; i < offsets.size(); ++i)
            offsets[i] = offsets_[i];
        return SeriesTimes::inMilliseconds(originMs_, std::move(offsets));
    }

    // Lets go of the arrival times (the values stay).
    void dropTimes()
    {
        offsets_ = {};
        wide_.reset();
    }

private:
    static constexpr std::size_t kBlock = 1 << 15;

    // A time that 32 bits after the first cannot hold: all kept in 64.
    void widen()
    {
        wide_ = std::make_unique<BlockArray<std::int64_t, kBlock>>();
        for (std::size_t i = 0; i < offsets_.size(); ++i)
            wide_->push_back(originMs_ + std::int64_t(offsets_[i]));
        offsets_ = {};
    }

    // A value 16 bits cannot hold (none the board sends): all kept in 32.
    void widenValues()
    {
        wideValues_ = std::make_unique<BlockArray<int, kBlock>>();
        for (std::size_t i = 0; i < values_.size(); ++i)
            wideValues_->push_back(values_[i]);
        values_ = {};
    }

    std::size_t size_ = 0;
    std::int64_t originMs_ = 0;
    BlockArray<std::uint32_t, kBlock> offsets_;
    std::unique_ptr<BlockArray<std::int64_t, kBlock>> wide_;
    BlockArray<std::int16_t, kBlock> values_;
    std::unique_ptr<BlockArray<int, kBlock>> wideValues_;
};

} // namespace analysis
