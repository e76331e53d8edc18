#pragma once
// Builds board byte streams from values and texts, the way the board sends
// them: a header only when the decoder does not already hold the right one.

#include "protocol/WireFormat.h"

#include <QByteArray>

#include <cstdint>
#include <optional>
#include <string_view>

class StreamWriter {
public:
    explicit StreamWriter(QByteArray& out)
        : out_(out)
    {
    }

    // One value 0..1024 on `channel`. Values the wire cannot carry (channel
    // 0 below 128 once a header was sent) are left out.
    void value(std::uint8_t channel, int v)
    {
        const std::optional<wire::Split> split = wire::splitValue(v);
        if (!split)
            return;
        const std::optional<std::uint8_t> header = wire::makeHeader(channel, split->highSum);
        if (!header)
            return;
        if (held_ != *header) {
            out_.append(static_cast<char>(*header));
            held_ = *header;
        }
        out_.append(static_cast<char>(split->data));
    }

    // A whole Status or Error text: its header, the filler byte that makes
    // the text non-empty, then the characters.
    void text(std::uint8_t channel, std::string_view characters)
    {
        const std::uint8_t header = *wire::makeHeader(channel, 0);
        out_.append(static_cast<char>(header));
        held_ = header;
        out_.append(' ');
        out_.append(characters.data(), static_cast<qsizetype>(characters.size()));
    }

private:
    QByteArray& out_;
    int held_ = -1; // the header the decoder holds, -1 before the first
};
