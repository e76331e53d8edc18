#pragma once
// Turns channel values and texts into the board's byte stream, as the exact
// inverse of the program's decoder. The encoder keeps track of the header the
// decoder currently holds, so it leaves out headers that are already in force
// and can say honestly when a value cannot be sent from the current state.
// The board simulator and the tests' streams both encode with it.

#include "protocol/WireFormat.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace wire {

using Bytes = std::vector<std::uint8_t>;

enum class EncodeResult {
    Ok,
    // The value or a character code lies outside what the wire can carry.
    OutOfRange,
    // Channel 0 values 0..127 need the decoder's initial state, which no
    // header can bring back.
    Unreachable,
};

class Encoder {
public:
    // The filler byte after a text header; its character is never shown.
    static constexpr std::uint8_t kTextFiller = ' ';

    // Starts out assuming a decoder in its initial state (channel 0, no high part).
    Encoder() { assumeFreshDecoder(); }

    // Appends the bytes that make the decoder read `value` on `channel`.
    // Appends nothing unless the result is Ok.
    EncodeResult encodeValue(std::uint8_t channel, int value, Bytes& out)
    {
        if (channel >= kChannelCount || value < 0 || value > kMaxValue)
            return EncodeResult::OutOfRange;

        // A header already in force serves any value within one data byte of
        // its high part, e.g. 128 under no high part, or 256 under 128.
        if (held_ && held_->channel == channel) {
            const int data = value - held_->highSum();
            if (data >= 0 && data <= kMaxDataByte) {
                out.push_back(static_cast<std::uint8_t>(data));
                return EncodeResult::Ok;
            }
        }

        const std::optional<Split> split = splitValue(value);
        const std::optional<std::uint8_t> header = makeHeader(channel, split->highSum);
        if (!header)
            return EncodeResult::Unreachable;
        out.push_back(*header);
        out.push_back(split->data);
        held_ = parseHeader(*header);
        return EncodeResult::Ok;
    }

    // Appends a text for a text channel: a header (which clears the text), one
    // filler byte (which only turns the empty text into a space) and one byte
    // per character; an empty text is the header alone. Character codes are
    // 0..127 ASCII, plus 128 for the euro sign.
    // Appends nothing unless the result is Ok.
    EncodeResult encodeText(std::uint8_t channel, std::string_view codes, Bytes& out)
    {
        const std::optional<std::uint8_t> header = makeHeader(channel, 0);
        if (!header)
            return channel < kChannelCount ? EncodeResult::Unreachable : EncodeResult::OutOfRange;
        for (const char c : codes) {
            if (static_cast<std::uint8_t>(c) > kMaxDataByte)
                return EncodeResult::OutOfRange;
        }
        out.push_back(*header);
        if (!codes.empty())
            out.push_back(kTextFiller);
        for (const char c : codes)
            out.push_back(static_cast<std::uint8_t>(c));
        held_ = parseHeader(*header);
        return EncodeResult::Ok;
    }

    // The decoder has just started (or restarted) and holds its initial state.
    void assumeFreshDecoder() { held_ = Header{}; }
    // Bytes were lost or a reader may have joined mid-stream: the next value
    // always gets a header.
    void forgetDecoderState() { held_.reset(); }

    // The header the decoder holds, if known.
    std::optional<Header> heldHeader() const { return held_; }

private:
    std::optional<Header> held_;
};

} // namespace wire
