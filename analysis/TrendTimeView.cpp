/*
 * Keeps the time range a trend plot shows. While following, range works it out afresh from the
 * data's first and last times and the chosen span. Pause, zoom, pan, fit and show each freeze a
 * range into frozen_, which range then returns unchanged.
 */
#include "analysis/TrendTimeView.h"

#include <algorithm>
#include <cmath>

std::int64_t TrendTimeView::spanMs(Span span)
{
    switch (span) {
    case Span::OneMinute: return 60'000;
    case Span::TenMinutes: return 600'000;
    case Span::OneHour: return 3'600'000;
    // Everything has no fixed width, so it gives 0; range handles it before calling this.
    case Span::Everything: break;
    }
    return 0;
}

TimeRange TrendTimeView::range(std::int64_t firstMs, std::int64_t lastMs) const
{
    if (!following_)
        return frozen_;
    lastMs = std::max(lastMs, firstMs);
    if (span_ == Span::Everything)
        return {firstMs, std::max(lastMs, firstMs + kMinWidthMs)};
    const std::int64_t width = spanMs(span_);
    // Data shorter than the span is shown from its first time: 20 s of data at OneMinute gives
    // [first, first + 60 s].
    if (lastMs - firstMs < width)
        return {firstMs, firstMs + width};
    return {lastMs - width, lastMs};
}

void TrendTimeView::pause(std::int64_t firstMs, std::int64_t lastMs)
{
    if (following_)
        frozen_ = range(firstMs, lastMs);
    following_ = false;
}

void TrendTimeView::zoom(double factor, std::int64_t centreMs, std::int64_t firstMs, std::int64_t lastMs)
{
    pause(firstMs, lastMs);
    // Zero, negative and NaN factors leave the range as it was, though still paused.
    if (!(factor > 0))
        return;
    const TimeRange r = frozen_;
    // Each edge moves toward centreMs by the factor: [0, 10000] about 5000 at 0.5 gives [2500,
    // 7500].
    const double from = double(centreMs) + (double(r.fromMs) - double(centreMs)) * factor;
    const double to = double(centreMs) + (double(r.toMs) - double(centreMs)) * factor;
    show({std::llround(from), std::llround(to)});
}

void TrendTimeView::pan(std::int64_t deltaMs, std::int64_t firstMs, std::int64_t lastMs)
{
    pause(firstMs, lastMs);
    frozen_.fromMs += deltaMs;
    frozen_.toMs += deltaMs;
}

void TrendTimeView::fit(std::int64_t firstMs, std::int64_t lastMs)
{
    following_ = false;
    show({firstMs, std::max(lastMs, firstMs)});
}

void TrendTimeView::show(TimeRange r)
{
    following_ = false;
    if (r.toMs < r.fromMs)
        std::swap(r.fromMs, r.toMs);
    if (r.width() < kMinWidthMs) {
        const std::int64_t centre = r.fromMs + r.width() / 2;
        r = {centre - kMinWidthMs / 2, centre - kMinWidthMs / 2 + kMinWidthMs};
    }
    frozen_ = r;
}

int RefreshPacing::intervalMs(double lastCostMs, std::int64_t viewWidthMs, int columns, double budget)
{
    // Waits at least one pixel's worth of view time, and at least lastCostMs / budget: 5 ms at 0.1
    // gives 50 ms.
    const double perPixel = columns > 0 ? double(viewWidthMs) / columns : double(kMaxMs);
    const double forBudget = budget > 0 ? lastCostMs / budget : 0;
    const double wanted = std::max(perPixel, forBudget);
    return int(std::clamp(wanted, double(kMinMs), double(kMaxMs)));
}
