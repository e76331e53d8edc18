#pragma once

#include <cstdint>

// What the last header byte said. Only header bytes change it; it lives as
// long as the window and survives port changes.
struct DecoderState {
    std::uint8_t CurrentChannel = 0;
    std::int16_t HighPart128 = 0;
    std::int16_t HighPart256 = 0;
    std::int16_t HighPart512 = 0;
};
