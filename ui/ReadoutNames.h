#pragma once
// The control on the main window that shows each readout.

#include "protocol/Readout.h"

#include <algorithm>
#include <array>
#include <string_view>

inline constexpr std::array<std::string_view, kReadoutCount> kReadoutNames = {
    "etco2", "Temperature", "Pressure", "Status", "respiration", "Error", "Flowrate", "inco2", "fio2",
};
static_assert(std::ranges::none_of(kReadoutNames, &std::string_view::empty), "every readout needs its control name");

constexpr std::string_view readoutName(Readout r)
{
    return kReadoutNames[readoutIndex(r)];
}
