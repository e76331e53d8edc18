#pragma once
// One run of timed values, kept compactly for a whole day or more: times as
// 32-bit milliseconds after the history's origin (49 days), values in the
// smallest type that holds them, both in fixed blocks so that growing never
// copies what is kept. Every kBucket values also keep their minimum and
// maximum, so the envelope of any stretch costs a scan of its bucket
// summaries rather than of every value.
//
// Times never decrease: a value stamped earlier than the one before it is
// kept at the time of the one before (a source's clock that stepped back
// must not break the lookups by time).
//
// A frozen view (frozen()) is what was kept up to that moment, for reading
// on another thread while the series keeps growing on its own: it shares
// the blocks, so taking one copies no values, and a value once kept is never
// written again, so nothing it reads changes (later values land past its
// size; blocks the series lets go of stay alive while a view holds them).

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

// The first index in [0, size) for which `before(time(index))` is false;
// `before` is true for a leading part of the indices, false for the rest.
template <typename Time, typename Before>
std::size_t partitionByTime(std::size_t size, Time time, Before before)
{
    std::size_t lo = 0;
    std::size_t hi = size;
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (before(time(mid)))
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

template <typename T, std::size_t kBlock>
class BlockArray {
public:
    using Block = std::array<T, kBlock>;

    // The values kept so far, read-only, sharing their blocks.
    class Frozen {
    public:
        T operator[](std::size_t i) const { return (*blocks_[i / kBlock])[i % kBlock]; }
        std::size_t size() const { return size_; }

    private:
        friend class BlockArray;
        std::vector<std::shared_ptr<const Block>> blocks_;
        std::size_t size_ = 0;
    };

    void push_back(T v)
    {
        if (size_ % kBlock == 0)
            blocks_.push_back(std::make_shared<Block>());
        (*blocks_.back())[size_ % kBlock] = v;
        ++size_;
    }
    T operator[](std::size_t i) const { return (*blocks_[i / kBlock])[i % kBlock]; }
    T& back() { return (*blocks_.back())[(size_ - 1) % kBlock]; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::size_t bytes() const { return blocks_.size() * (sizeof(Block) + sizeof(std::shared_ptr<Block>)); }
    // Only the values up to now: those pushed later are not written over
    // any of them.
    Frozen frozen() const
    {
        Frozen f;
        f.blocks_.assign(blocks_.begin(), blocks_.end());
        f.size_ = size_;
        return f;
    }

private:
    std::vector<std::shared_ptr<Block>> blocks_;
    std::size_t size_ = 0;
};

template <typename T>
class TimeSeries {
public:
    static constexpr std::size_t kBucket = 64;
    static constexpr std::size_t kBlock = 16384;

    struct Range {
        T min = 0;
        T max = 0;
        bool empty = true;
    };

    // The times and values kept up to frozen(); the bucket summaries are
    // not part of it (the newest bucket's change as values arrive).
    class Frozen {
    public:
        std::size_t size() const { return times_.size(); }
        bool empty() const { return times_.size() == 0; }
        std::uint32_t time(std::size_t i) const { return times_[i]; }
        T value(std::size_t i) const { return values_[i]; }
        std::size_t lowerBound(std::int64_t t) const
        {
            return partitionByTime(size(), [this](std::size_t i) { return times_[i]; },
                                   [t](std::uint32_t x) { return static_cast<std::int64_t>(x) < t; });
        }
        std::size_t upperBound(std::int64_t t) const
        {
            return partitionByTime(size(), [this](std::size_t i) { return times_[i]; },
                                   [t](std::uint32_t x) { return static_cast<std::int64_t>(x) <= t; });
        }

    private:
        friend class TimeSeries;
        typename BlockArray<std::uint32_t, kBlock>::Frozen times_;
        typename BlockArray<T, kBlock>::Frozen values_;
    };

    // `offsetMs` is the time after the history's origin.
    void append(std::uint32_t offsetMs, T value)
    {
        if (!times_.empty())
            offsetMs = std::max(offsetMs, times_[times_.size() - 1]);
        if (times_.size() % kBucket == 0) {
            mins_.push_back(value);
            maxs_.push_back(value);
        } else {
            mins_.back() = std::min(mins_.back(), value);
            maxs_.back() = std::max(maxs_.back(), value);
        }
        times_.push_back(offsetMs);
        values_.push_back(value);
    }

    std::size_t size() const { return times_.size(); }
    bool empty() const { return times_.empty(); }
    std::uint32_t time(std::size_t i) const { return times_[i]; }
    T value(std::size_t i) const { return values_[i]; }

    // The first index whose time is at or after `t` (size() if none).
    std::size_t lowerBound(std::int64_t t) const
    {
        return partition([&](std::uint32_t x) { return static_cast<std::int64_t>(x) < t; });
    }
    // The first index whose time is after `t` (size() if none).
    std::size_t upperBound(std::int64_t t) const
    {
        return partition([&](std::uint32_t x) { return static_cast<std::int64_t>(x) <= t; });
    }

    // Minimum and maximum of the values at indices [from, to).
    Range minMax(std::size_t from, std::size_t to) const
    {
        Range r;
        to = std::min(to, size());
        if (from >= to)
            return r;
        r.min = std::numeric_limits<T>::max();
        r.max = std::numeric_limits<T>::lowest();
        r.empty = false;
        auto scan = [&](std::size_t a, std::size_t b) {
            for (std::size_t i = a; i < b; ++i) {
                r.min = std::min(r.min, values_[i]);
                r.max = std::max(r.max, values_[i]);
            }
        };
        const std::size_t firstWhole = (from + kBucket - 1) / kBucket;
        const std::size_t endWhole = to / kBucket;
        if (firstWhole >= endWhole) {
            scan(from, to);
            return r;
        }
        scan(from, firstWhole * kBucket);
        for (std::size_t b = firstWhole; b < endWhole; ++b) {
            r.min = std::min(r.min, mins_[b]);
            r.max = std::max(r.max, maxs_[b]);
        }
        scan(endWhole * kBucket, to);
        return r;
    }

    std::size_t bytes() const { return times_.bytes() + values_.bytes() + mins_.bytes() + maxs_.bytes(); }

    Frozen frozen() const
    {
        Frozen f;
        f.times_ = times_.frozen();
        f.values_ = values_.frozen();
        return f;
    }

private:
    template <typename Before>
    std::size_t partition(Before before) const
    {
        return partitionByTime(size(), [this](std::size_t i) { return times_[i]; }, before);
    }

    BlockArray<std::uint32_t, kBlock> times_;
    BlockArray<T, kBlock> values_;
    BlockArray<T, kBlock / kBucket> mins_;
    BlockArray<T, kBlock / kBucket> maxs_;
};
