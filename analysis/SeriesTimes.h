#pragma once
// The times of a series, in seconds. Either kept one by one (readouts, which
// arrive when they arrive; as doubles, or for a long run as 32-bit
// milliseconds after its first) or computed from the board's sample clock:
// within a stretch of steady rate, sample i was taken at start + i * period,
// so a week of waveform samples needs a few numbers per stretch instead of
// eight bytes a sample. A computed time is the very number a kept one would
// have been (the same sum, or the same ms / 1000.0), so nothing measured
// changes.
//
// Reads like a std::vector<double> that cannot be written through: t[i],
// size(), front(), back() and random-access iterators yielding doubles.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <vector>

namespace analysis {

// A stretch of the sample clock as the times need it.
struct ClockStretch {
    std::size_t first = 0; // index of its first sample
    double startS = 0; // when its first sample was taken
    double periodS = 0; // seconds from one sample to the next
};

class SeriesTimes {
public:
    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using iterator_concept = std::random_access_iterator_tag;
        using value_type = double;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = double;

        const_iterator() = default;
        const_iterator(const SeriesTimes* times, difference_type i)
            : times_(times)
            , i_(i)
        {
        }
        double operator*() const { return (*times_)[static_cast<std::size_t>(i_)]; }
        double operator[](difference_type n) const { return (*times_)[static_cast<std::size_t>(i_ + n)]; }
        const_iterator& operator++()
        {
            ++i_;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator old = *this;
            ++i_;
            return old;
        }
        const_iterator& operator--()
        {
            --i_;
            return *this;
        }
        const_iterator operator--(int)
        {
            const_iterator old = *this;
            --i_;
            return old;
        }
        const_iterator& operator+=(difference_type n)
        {
            i_ += n;
            return *this;
        }
        const_iterator& operator-=(difference_type n)
        {
            i_ -= n;
            return *this;
        }
        friend const_iterator operator+(const_iterator a, difference_type n) { return a += n; }
        friend const_iterator operator+(difference_type n, const_iterator a) { return a += n; }
        friend const_iterator operator-(const_iterator a, difference_type n) { return a -= n; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b) { return a.i_ - b.i_; }
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.i_ == b.i_; }
        friend auto operator<=>(const const_iterator& a, const const_iterator& b) { return a.i_ <=> b.i_; }

    private:
        const SeriesTimes* times_ = nullptr;
        difference_type i_ = 0;
    };
    using iterator = const_iterator;
    using value_type = double;
    using size_type = std::size_t;

    SeriesTimes() = default;
    SeriesTimes(std::vector<double> times) // NOLINT: reads as the vector it replaces
        : kept_(std::move(times))
    {
    }
    SeriesTimes(std::initializer_list<double> times)
        : kept_(times)
    {
    }
    // `count` samples on the clock's `stretches` (in order, the first at 0).
    static SeriesTimes onClock(std::vector<ClockStretch> stretches, std::size_t count);
    // Times of (originMs + offsetsMs[i]) / 1000.0 seconds.
    static SeriesTimes inMilliseconds(std::int64_t originMs, std::vector<std::uint32_t> offsetsMs)
    {
        SeriesTimes t;
        t.mode_ = Mode::Milliseconds;
        t.originMs_ = originMs;
        t.ms_ = std::move(offsetsMs);
        return t;
    }

    double operator[](std::size_t i) const
    {
        double t = 0;
        switch (mode_) {
        case Mode::Kept: return kept_[i];
        case Mode::Milliseconds: t = static_cast<double>(originMs_ + std::int64_t(ms_[i])) / 1000.0; break;
        case Mode::Clock: {
            const ClockStretch& s = stretchOf(i);
            t = s.startS + static_cast<double>(i - s.first) * s.periodS;
            break;
        }
        }
        for (const double by : shifts_)
            t += by;
        return t;
    }
    std::size_t size() const
    {
        switch (mode_) {
        case Mode::Kept: return kept_.size();
        case Mode::Milliseconds: return ms_.size();
        case Mode::Clock: return count_;
        }
        return 0;
    }
    bool empty() const { return size() == 0; }
    double front() const { return (*this)[0]; }
    double back() const { return (*this)[size() - 1]; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, static_cast<std::ptrdiff_t>(size())}; }

    // Whether the times are computed rather than kept as doubles.
    bool computed() const { return mode_ != Mode::Kept; }

    // Kept times only (a computed series becomes a kept one first).
    void push_back(double time)
    {
        keep();
        kept_.push_back(time);
    }
    void reserve(std::size_t n)
    {
        if (mode_ == Mode::Kept)
            kept_.reserve(n);
    }
    template <typename It>
    void assign(It first, It last)
    {
        std::vector<double> times(first, last);
        *this = SeriesTimes(std::move(times));
    }
    void shrink_to_fit()
    {
        kept_.shrink_to_fit();
        ms_.shrink_to_fit();
    }
    // Every time moved by `by` seconds (t += by, as on a kept time).
    void shift(double by)
    {
        if (mode_ != Mode::Kept)
            shifts_.push_back(by);
        else
            for (double& t : kept_)
                t += by;
    }

    std::vector<double> toVector() const { return std::vector<double>(begin(), end()); }
    friend bool operator==(const SeriesTimes& a, const std::vector<double>& b)
    {
        return a.size() == b.size() && std::equal(b.begin(), b.end(), a.begin());
    }
    friend bool operator==(const SeriesTimes& a, const SeriesTimes& b)
    {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
    }

    // Heap bytes held.
    std::size_t bytes() const
    {
        return kept_.capacity() * sizeof(double) + ms_.capacity() * sizeof(std::uint32_t)
            + stretches_.capacity() * sizeof(ClockStretch) + index_.capacity() * sizeof(std::uint32_t);
    }

private:
    // Samples per entry of the index of stretches.
    static constexpr std::size_t kIndexShift = 10;

    const ClockStretch& stretchOf(std::size_t i) const
    {
        // The stretch holding the block's first sample, then on to the one
        // holding i (the next block's stretch at most).
        const std::size_t block = i >> kIndexShift;
        auto from = stretches_.begin() + index_[block];
        auto to = block + 1 < index_.size() ? stretches_.begin() + index_[block + 1] + 1 : stretches_.end();
        if (to - from > 1)
            from = std::upper_bound(from, to, i, [](std::size_t x, const ClockStretch& s) { return x < s.first; }) - 1;
        return *from;
    }
    void keep()
    {
        if (mode_ == Mode::Kept)
            return;
        std::vector<double> times = toVector();
        *this = SeriesTimes(std::move(times));
    }

    enum class Mode {
        Kept,
        Milliseconds,
        Clock
    };
    Mode mode_ = Mode::Kept;
    std::vector<double> kept_;
    std::int64_t originMs_ = 0;
    std::vector<std::uint32_t> ms_;
    std::size_t count_ = 0;
    std::vector<ClockStretch> stretches_;
    std::vector<std::uint32_t> index_; // per block of samples: its first sample's stretch
    std::vector<double> shifts_;
};

// Some of a series' times, as std::span<const double> is some of a vector's.
class TimesSpan {
public:
    TimesSpan() = default;
    TimesSpan(const SeriesTimes& times, std::size_t offset, std::size_t count)
        : times_(&times)
        , offset_(offset)
        , count_(count)
    {
    }
    TimesSpan(const SeriesTimes& times) // NOLINT: all of them
        : TimesSpan(times, 0, times.size())
    {
    }
    double operator[](std::size_t i) const { return (*times_)[offset_ + i]; }
    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    double front() const { return (*this)[0]; }
    double back() const { return (*this)[count_ - 1]; }
    SeriesTimes::const_iterator begin() const { return {times_, static_cast<std::ptrdiff_t>(offset_)}; }
    SeriesTimes::const_iterator end() const { return {times_, static_cast<std::ptrdiff_t>(offset_ + count_)}; }
    TimesSpan subspan(std::size_t offset, std::size_t count) const { return {*times_, offset_ + offset, count}; }

private:
    const SeriesTimes* times_ = nullptr;
    std::size_t offset_ = 0;
    std::size_t count_ = 0;
};

inline SeriesTimes SeriesTimes::onClock(std::vector<ClockStretch> stretches, std::size_t count)
{
    SeriesTimes t;
    if (count == 0 || stretches.empty())
        return t;
    t.mode_ = Mode::Clock;
    t.count_ = count;
    t.stretches_ = std::move(stretches);
    const std::size_t blocks = ((count - 1) >> kIndexShift) + 1;
    t.index_.resize(blocks);
    std::size_t s = 0;
    for (std::size_t b = 0; b < blocks; ++b) {
        const std::size_t first = b << kIndexShift;
        while (s + 1 < t.stretches_.size() && t.stretches_[s + 1].first <= first)
            ++s;
        t.index_[b] = static_cast<std::uint32_t>(s);
    }
    return t;
}

} // namespace analysis
