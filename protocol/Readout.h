#pragma once
// The readouts the decoder writes. The window maps each one to its label
// (ui/ReadoutNames.h); tests and tools map them to a plain table.

#include <cstddef>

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
    Count, // not a readout: how many there are
};

inline constexpr int kReadoutCount = static_cast<int>(Readout::Count);

constexpr std::size_t readoutIndex(Readout r)
{
    return static_cast<std::size_t>(r);
}
