#include "board_sim/StreamEncoder.h"

namespace boardsim {

namespace {

wire::Header headerFor(std::uint8_t channel, std::uint16_t highSum)
{
    // makeHeader() has accepted this pair, so parsing its byte gives the
    // decoder's view of it.
    return wire::parseHeader(*wire::makeHeader(channel, highSum));
}

// The filler byte after a text header; its character is never shown.
constexpr std::uint8_t kTextFiller = ' ';

} // namespace

StreamEncoder::StreamEncoder()
{
    assumeFreshDecoder();
}

void StreamEncoder::assumeFreshDecoder()
{
    held_ = wire::Header{};
}

void StreamEncoder::forgetDecoderState()
{
    held_.reset();
}

EncodeResult StreamEncoder::encodeValue(std::uint8_t channel, int value, Bytes& out)
{
    if (channel >= wire::kChannelCount || value < 0 || value > wire::kMaxValue)
        return EncodeResult::OutOfRange;

    // A header already in force serves any value within one data byte of its
    // high part, e.g. 128 under no high part, or 256 under 128.
    if (held_ && held_->channel == channel) {
        const int data = value - held_->highSum();
        if (data >= 0 && data <= wire::kMaxDataByte) {
            out.push_back(static_cast<std::uint8_t>(data));
            return EncodeResult::Ok;
        }
    }

    const auto split = wire::splitValue(value);
    const auto header = wire::makeHeader(channel, split->highSum);
    if (!header)
        return EncodeResult::Unreachable;
    out.push_back(*header);
    out.push_back(split->data);
    held_ = headerFor(channel, split->highSum);
    return EncodeResult::Ok;
}

EncodeResult StreamEncoder::encodeText(std::uint8_t channel, std::string_view codes, Bytes& out)
{
    const auto header = wire::makeHeader(channel, 0);
    if (!header)
        return channel < wire::kChannelCount ? EncodeResult::Unreachable : EncodeResult::OutOfRange;
    for (const char c : codes) {
        if (static_cast<std::uint8_t>(c) > wire::kMaxDataByte)
            return EncodeResult::OutOfRange;
    }
    out.push_back(*header);
    // An empty text is the header alone: it clears the text and adds nothing.
    if (!codes.empty())
        out.push_back(kTextFiller);
    for (const char c : codes)
        out.push_back(static_cast<std::uint8_t>(c));
    held_ = headerFor(channel, 0);
    return EncodeResult::Ok;
}

} // namespace boardsim
