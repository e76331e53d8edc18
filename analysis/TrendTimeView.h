#pragma once
// Which stretch of time the trends show. Following, the view ends at the
// newest data and is one span wide (1 min, 10 min, 1 h) or holds
// everything; until there is a span's worth of data it starts at the first
// value, so the run grows from the left. Paused, the view stays where it
// was while data keeps coming. Zooming, panning and fitting pause; follow()
// returns to the newest.

#include <cstdint>

struct TimeRange {
    std::int64_t fromMs = 0;
    std::int64_t toMs = 0;
    std::int64_t width() const { return toMs - fromMs; }
    bool operator==(const TimeRange&) const = default;
};

class TrendTimeView {
public:
    enum class Span {
        OneMinute,
        TenMinutes,
        OneHour,
        Everything,
    };
    // The narrowest view: a few waveform samples.
    static constexpr std::int64_t kMinWidthMs = 100;

    static std::int64_t spanMs(Span span);

    void setSpan(Span span) { span_ = span; }
    Span span() const { return span_; }

    bool isFollowing() const { return following_; }
    // Freezes the view as it stands for data [firstMs, lastMs].
    void pause(std::int64_t firstMs, std::int64_t lastMs);
    void follow() { following_ = true; }

    // The view for data kept from firstMs to lastMs.
    TimeRange range(std::int64_t firstMs, std::int64_t lastMs) const;

    // Each of these pauses, starting from the view for [firstMs, lastMs].
    // factor < 1 zooms in about centreMs, > 1 out.
    void zoom(double factor, std::int64_t centreMs, std::int64_t firstMs, std::int64_t lastMs);
    void pan(std::int64_t deltaMs, std::int64_t firstMs, std::int64_t lastMs);
    void fit(std::int64_t firstMs, std::int64_t lastMs);
    void show(TimeRange range);

private:
    Span span_ = Span::TenMinutes;
    bool following_ = true;
    TimeRange frozen_;
};

// How long to wait before the next live redraw: no sooner than the view
// moves by a pixel, and no sooner than keeps the redraws to `budget` of a
// core given what the last one cost; within [kMinMs, kMaxMs].
struct RefreshPacing {
    static constexpr int kMinMs = 100;
    static constexpr int kMaxMs = 5000;
    static int intervalMs(double lastCostMs, std::int64_t viewWidthMs, int columns, double budget = 0.005);
};
