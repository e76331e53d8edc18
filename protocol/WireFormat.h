#pragma once
// Byte layout of the board's telemetry stream. The decoder in the program and
// the board simulator in tools/ both use these definitions, so the two sides
// cannot drift apart.
//
// A header byte (129..255) names a channel and the high part of the values
// that follow it; each data byte (0..128) then completes one value:
//   bit 7      always 1
//   bits 6..3  channel 0..15
//   bit 2      the values carry 128
//   bit 1      the values carry 512
//   bit 0      the values carry 256
// The byte 128 is a data byte, so channel 0 with no high part has no header
// of its own: values 0..127 on channel 0 can only be sent while the decoder
// still holds its initial state.

#include <cstdint>
#include <optional>

namespace wire {

inline constexpr int kChannelCount = 16;
inline constexpr int kMaxValue = 1024;
inline constexpr std::uint8_t kMaxDataByte = 128;

// Channels the program shows. The others (4, 8..11, 14) carry nothing it uses.
enum Channel : std::uint8_t {
    Etco2 = 0,
    Temperature = 1,
    Pressure = 2,
    Status = 3,
    Waveform = 5,
    Respiration = 6,
    Error = 7,
    Flowrate = 12,
    Inco2 = 13,
    Fio2 = 15,
};

constexpr bool isHeader(std::uint8_t b)
{
    return b > kMaxDataByte;
}

struct Header {
    std::uint8_t channel = 0;
    std::uint16_t high128 = 0;
    std::uint16_t high256 = 0;
    std::uint16_t high512 = 0;

    constexpr std::uint16_t highSum() const { return high128 + high256 + high512; }
    friend constexpr bool operator==(const Header&, const Header&) = default;
};

// Only meaningful for header bytes (isHeader(b)).
constexpr Header parseHeader(std::uint8_t b)
{
    Header h;
    h.channel = static_cast<std::uint8_t>((b - 128) / 8);
    h.high256 = (b & 0x01) ? 256 : 0;
    h.high512 = (b & 0x02) ? 512 : 0;
    h.high128 = (b & 0x04) ? 128 : 0;
    return h;
}

// Header byte for a channel and a high part (a multiple of 128, 0..896).
// Returns nothing for channel 0 with high part 0, whose byte would read as data.
constexpr std::optional<std::uint8_t> makeHeader(std::uint8_t channel, std::uint16_t highSum)
{
    if (channel >= kChannelCount || highSum % 128 != 0 || highSum > 896)
        return std::nullopt;
    int bits = 0;
    if (highSum & 128)
        bits |= 0x04;
    if (highSum & 256)
        bits |= 0x01;
    if (highSum & 512)
        bits |= 0x02;
    const int byte = 0x80 | (channel << 3) | bits;
    if (!isHeader(static_cast<std::uint8_t>(byte)))
        return std::nullopt;
    return static_cast<std::uint8_t>(byte);
}

// Splits a value 0..1024 into the high part its header carries and its data byte.
struct Split {
    std::uint16_t highSum;
    std::uint8_t data;
};

constexpr std::optional<Split> splitValue(int value)
{
    if (value < 0 || value > kMaxValue)
        return std::nullopt;
    int high = (value / 128) * 128;
    if (high > 896)
        high = 896;
    return Split{static_cast<std::uint16_t>(high), static_cast<std::uint8_t>(value - high)};
}

} // namespace wire
