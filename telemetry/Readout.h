#pragma once
// The readouts the decoder writes, by name. The window maps each one to its
// label; tests map them to a plain table.

#include <array>
#include <string_view>

enum class Readout {
    Etco2,
    Temperature,
    Pressure,
    Status,
    Respiration,
    Error,
    Flowrate,
    Inco2,
    Fio2,
};

inline constexpr int kReadoutCount = 9;

// The control name that shows each readout on the main window.
constexpr std::string_view readoutName(Readout r)
{
    constexpr std::array<std::string_view, kReadoutCount> names = {
        "etco2", "Temperature", "Pressure", "Status", "respiration",
        "Error", "Flowrate", "inco2", "fio2",
    };
    return names[static_cast<std::size_t>(r)];
}
