#pragma once
// The number readouts the trends keep and show, top to bottom, and the
// same order wherever readouts are listed (statistics, results). Everything
// here is derived from the readout table: a readout's place there puts it
// here. A value kept as the board sent it (385) is shown as the readout
// shows it (38.5).

#include "protocol/ReadoutTable.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

struct TrendReadout {
    Readout readout;
    std::string_view key; // the readout's name: stable, for settings and files
    std::string_view title; // as the tables name it
    std::string_view shortTitle; // where room is short
    std::string_view unit; // as shown; empty where the readout has none
    std::string_view plot; // the trend plot that draws it
    std::uint32_t colour; // 0xRRGGBB
};

namespace trend_readouts_detail {

constexpr std::size_t placedCount()
{
    return std::size_t(std::ranges::count_if(kReadoutTable, [](const ReadoutInfo& r) { return r.place > 0; }));
}

constexpr std::size_t analysedCount()
{
    return std::size_t(std::ranges::count_if(kReadoutTable, [](const ReadoutInfo& r) { return r.analysed; }));
}

// The readouts that pass `keep`, by their place.
template <std::size_t N, typename Keep>
constexpr std::array<Readout, N> byPlace(Keep keep)
{
    std::array<Readout, N> out{};
    std::size_t n = 0;
    for (int place = 1; place <= kReadoutCount; ++place) {
        for (const ReadoutInfo& r : kReadoutTable) {
            if (r.place == place && keep(r) && n < N)
                out[n++] = r.readout;
        }
    }
    return out;
}

constexpr std::array<TrendReadout, placedCount()> makeTrendReadouts()
{
    const auto order = byPlace<placedCount()>([](const ReadoutInfo&) { return true; });
    std::array<TrendReadout, placedCount()> out{};
    for (std::size_t i = 0; i < order.size(); ++i) {
        const ReadoutInfo& info = readoutInfo(order[i]);
        out[i] = {info.readout, info.name, info.title, info.shortTitle, info.shownUnit, info.trendPlot, info.colour};
    }
    return out;
}

} // namespace trend_readouts_detail

inline constexpr std::array<TrendReadout, trend_readouts_detail::placedCount()> kTrendReadouts
    = trend_readouts_detail::makeTrendReadouts();

// The readouts the analysis of a run takes, in the same order.
inline constexpr std::array<Readout, trend_readouts_detail::analysedCount()> kAnalysedReadouts
    = trend_readouts_detail::byPlace<trend_readouts_detail::analysedCount()>(
        [](const ReadoutInfo& r) { return r.analysed; });

// Whether the board sends this readout in tenths.
constexpr bool readoutInTenths(Readout r)
{
    return readoutInfo(r).scale == ReadoutScale::Tenths;
}

// The value as the readout shows it.
constexpr double readoutScaled(Readout r, double raw)
{
    return readoutInTenths(r) ? raw / 10.0 : raw;
}

constexpr const TrendReadout* trendReadout(Readout r)
{
    for (const TrendReadout& t : kTrendReadouts) {
        if (t.readout == r)
            return &t;
    }
    return nullptr;
}

static_assert(std::ranges::all_of(kTrendReadouts,
                                  [](const TrendReadout& t) {
                                      return readoutInfo(t.readout).kind == ReadoutKind::Number;
                                  }),
              "the trends draw number readouts only");
static_assert(std::ranges::all_of(kAnalysedReadouts,
                                  [](Readout r) { return readoutInfo(r).kind == ReadoutKind::Number
                                                      && readoutInfo(r).place > 0; }),
              "the analysis takes number readouts the trends list");
