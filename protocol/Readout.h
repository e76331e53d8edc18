#pragma once
// The readouts the decoder reports. What each one is (name, unit, scale,
// label) is in ReadoutTable.h.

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
