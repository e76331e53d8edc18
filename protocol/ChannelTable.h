#pragma once
// Which readout each of the sixteen telemetry channels carries. How a
// channel's values read (tenths, whole, text) comes from the readout table.

#include "protocol/Readout.h"
#include "protocol/ReadoutTable.h"
#include "protocol/WireFormat.h"

#include <array>
#include <cstddef>
#include <cstdint>

enum class ChannelKind {
    Ignored, // the board sends it, the program shows nothing
    Tenths, // a number in tenths
    Whole, // a whole number
    Text, // text built character by character
    Waveform, // a waveform sample in tenths of the chart's unit
};

struct ChannelRoute {
    ChannelKind kind = ChannelKind::Ignored;
    Readout readout = Readout::Etco2; // unused for Ignored and Waveform
};

constexpr ChannelRoute routeOf(Readout readout)
{
    const ReadoutInfo& info = readoutInfo(readout);
    if (info.kind == ReadoutKind::Text)
        return {ChannelKind::Text, readout};
    return {info.scale == ReadoutScale::Tenths ? ChannelKind::Tenths : ChannelKind::Whole, readout};
}

inline constexpr std::array<ChannelRoute, wire::kChannelCount> kChannelTable = [] {
    std::array<ChannelRoute, wire::kChannelCount> t{};
    t[wire::Etco2] = routeOf(Readout::Etco2);
    t[wire::Temperature] = routeOf(Readout::Temperature);
    t[wire::Pressure] = routeOf(Readout::Pressure);
    t[wire::Status] = routeOf(Readout::Status);
    t[wire::Waveform] = {ChannelKind::Waveform, Readout::Etco2};
    t[wire::Respiration] = routeOf(Readout::Respiration);
    t[wire::Error] = routeOf(Readout::Error);
    t[wire::Flowrate] = routeOf(Readout::Flowrate);
    t[wire::Inco2] = routeOf(Readout::Inco2);
    t[wire::Fio2] = routeOf(Readout::Fio2);
    return t;
}();

// The channel a readout comes on.
constexpr std::uint8_t channelOf(Readout readout)
{
    for (std::size_t c = 0; c < kChannelTable.size(); ++c) {
        const ChannelRoute& route = kChannelTable[c];
        if (route.kind != ChannelKind::Ignored && route.kind != ChannelKind::Waveform && route.readout == readout)
            return static_cast<std::uint8_t>(c);
    }
    return 0;
}

namespace channel_table_checks {

// Every readout of the table comes on exactly one channel.
constexpr bool eachReadoutOnOneChannel()
{
    for (const ReadoutInfo& info : kReadoutTable) {
        int channels = 0;
        for (const ChannelRoute& route : kChannelTable) {
            if (route.kind != ChannelKind::Ignored && route.kind != ChannelKind::Waveform
                && route.readout == info.readout)
                ++channels;
        }
        if (channels != 1)
            return false;
    }
    return true;
}

} // namespace channel_table_checks

static_assert(channel_table_checks::eachReadoutOnOneChannel(), "every readout needs exactly one channel");
static_assert(kWaveformInfo.scale == ReadoutScale::Tenths, "the decoder hands waveform samples on in tenths");
