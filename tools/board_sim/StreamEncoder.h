#pragma once
// Turns channel values and texts into the board's byte stream, as the exact
// inverse of the program's decoder. The encoder keeps track of the header the
// decoder currently holds, so it leaves out headers that are already in force
// and can say honestly when a value cannot be sent from the current state.

#include "protocol/WireFormat.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace boardsim {

using Bytes = std::vector<std::uint8_t>;

enum class EncodeResult {
    Ok,
    // The value or a character code lies outside what the wire can carry.
    OutOfRange,
    // Channel 0 values 0..127 need the decoder's initial state, which no
    // header can bring back.
    Unreachable,
};

class StreamEncoder {
public:
    // Starts out assuming a decoder in its initial state (channel 0, no high part).
    StreamEncoder();

    // Appends the bytes that make the decoder read `value` on `channel`.
    // Appends nothing unless the result is Ok.
    EncodeResult encodeValue(std::uint8_t channel, int value, Bytes& out);

    // Appends a text for a text channel: a header (which clears the text), one
    // filler byte (which only turns the empty text into a space) and one byte
    // per character; an empty text is the header alone. Character codes are
    // 0..127 ASCII, plus 128 for the euro sign.
    // Appends nothing unless the result is Ok.
    EncodeResult encodeText(std::uint8_t channel, std::string_view codes, Bytes& out);

    // The decoder has just started (or restarted) and holds its initial state.
    void assumeFreshDecoder();
    // Bytes were lost or a reader may have joined mid-stream: the next value
    // always gets a header.
    void forgetDecoderState();

    // The header the decoder holds, if known.
    std::optional<wire::Header> heldHeader() const { return held_; }

private:
    std::optional<wire::Header> held_;
};

} // namespace boardsim
