#pragma once
// What a plot draws of one series over a stretch of time: every value while
// there are few enough for the pixels, otherwise each pixel column's minimum
// and maximum, so a day of waveform shows its full excursions in a couple
// of thousand points. Keys are seconds after the history's origin; a NaN
// value breaks the line where the data has a gap.

#include "analysis/TimeSeries.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

struct PlotPoints {
    std::vector<double> keys;
    std::vector<double> values;
    bool envelope = false; // min/max per column rather than every value

    void clear()
    {
        keys.clear();
        values.clear();
        envelope = false;
    }
    void add(double key, double value)
    {
        keys.push_back(key);
        values.push_back(value);
    }
};

// Whether `count` values on `columns` pixels are drawn as an envelope.
constexpr bool drawAsEnvelope(std::size_t count, int columns)
{
    return columns > 0 && count > 2 * static_cast<std::size_t>(columns);
}

// Fills `out` for offsets [fromMs, toMs] on `columns` pixel columns, values
// multiplied by `scale`. One value on either side of the stretch is
// included so the line runs to the edges. Consecutive values further apart
// than `gapMs` are not joined.
template <typename T>
void plotPoints(const TimeSeries<T>& series, std::int64_t fromMs, std::int64_t toMs, int columns, double scale,
                std::int64_t gapMs, PlotPoints& out)
{
    out.clear();
    if (series.empty() || toMs < fromMs)
        return;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::size_t first = series.lowerBound(fromMs);
    std::size_t end = series.upperBound(toMs);
    if (first > 0)
        --first;
    if (end < series.size())
        ++end;
    if (first >= end)
        return;

    if (!drawAsEnvelope(end - first, columns)) {
        out.keys.reserve(end - first);
        out.values.reserve(end - first);
        std::int64_t previous = series.time(first);
        for (std::size_t i = first; i < end; ++i) {
            const std::int64_t t = series.time(i);
            if (t - previous > gapMs)
                out.add(double(previous + t) / 2000.0, nan);
            out.add(double(t) / 1000.0, double(series.value(i)) * scale);
            previous = t;
        }
        return;
    }

    out.envelope = true;
    out.keys.reserve(2 * std::size_t(columns) + 4);
    out.values.reserve(2 * std::size_t(columns) + 4);
    const double width = double(toMs - fromMs) / columns;
    // The value just before the stretch, so the line enters from the left.
    if (series.time(first) < fromMs)
        out.add(double(series.time(first)) / 1000.0, double(series.value(first)) * scale);
    std::size_t i = series.lowerBound(fromMs);
    bool gap = false;
    std::int64_t lastTime = first < i ? std::int64_t(series.time(first)) : fromMs;
    for (int c = 0; c < columns; ++c) {
        const auto columnEnd = static_cast<std::int64_t>(std::floor(double(fromMs) + width * (c + 1)));
        const std::size_t next = c + 1 == columns ? series.upperBound(toMs) : series.lowerBound(columnEnd);
        if (next == i) {
            if (!gap && double(columnEnd - lastTime) > std::max<double>(double(gapMs), width)) {
                out.add(double(columnEnd) / 1000.0, nan);
                gap = true;
            }
            continue;
        }
        const auto range = series.minMax(i, next);
        // A quarter into the column, not its middle: the middle lies on a
        // pixel's edge, where rounding puts neighbouring columns now on one
        // pixel, now two apart, and leaves empty columns in a day's band.
        const double key = (double(fromMs) + width * (c + 0.25)) / 1000.0;
        out.add(key, double(range.min) * scale);
        out.add(key, double(range.max) * scale);
        gap = false;
        lastTime = series.time(next - 1);
        i = next;
    }
    if (end > 0 && series.time(end - 1) > toMs)
        out.add(double(series.time(end - 1)) / 1000.0, double(series.value(end - 1)) * scale);
}
