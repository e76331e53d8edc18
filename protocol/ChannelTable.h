#pragma once
// What each of the sixteen telemetry channels is shown as, and where.

#include "protocol/Readout.h"
#include "protocol/WireFormat.h"

#include <array>

enum class ChannelKind {
    Ignored, // the board sends it, the program shows nothing
    Tenths, // value / 10 as decimal text
    Whole, // value as whole-number text
    Text, // text built character by character
    Waveform, // value / 10 rounded half to even, to the chart
};

struct ChannelRoute {
    ChannelKind kind = ChannelKind::Ignored;
    Readout readout = Readout::Etco2; // unused for Ignored and Waveform
};

inline constexpr std::array<ChannelRoute, wire::kChannelCount> kChannelTable = [] {
    std::array<ChannelRoute, wire::kChannelCount> t{};
    t[wire::Etco2] = {ChannelKind::Tenths, Readout::Etco2};
    t[wire::Temperature] = {ChannelKind::Tenths, Readout::Temperature};
    t[wire::Pressure] = {ChannelKind::Whole, Readout::Pressure};
    t[wire::Status] = {ChannelKind::Text, Readout::Status};
    t[wire::Waveform] = {ChannelKind::Waveform, Readout::Etco2};
    t[wire::Respiration] = {ChannelKind::Whole, Readout::Respiration};
    t[wire::Error] = {ChannelKind::Text, Readout::Error};
    t[wire::Flowrate] = {ChannelKind::Whole, Readout::Flowrate};
    t[wire::Inco2] = {ChannelKind::Tenths, Readout::Inco2};
    t[wire::Fio2] = {ChannelKind::Tenths, Readout::Fio2};
    return t;
}();
