#pragma once
// Builds board byte streams from values and texts into a QByteArray, with
// the program's wire encoder: a header only when the decoder does not
// already hold one that serves the value.

#include "protocol/WireEncoder.h"

#include <QByteArray>

#include <cstdint>
#include <string_view>

class StreamWriter {
public:
    // The stream may continue another one: the first value always gets a header.
    explicit StreamWriter(QByteArray& out)
        : out_(out)
    {
        encoder_.forgetDecoderState();
    }

    // One value 0..1024 on `channel`. Values the wire cannot carry (channel
    // 0 below 128, which no header can announce) are left out.
    void value(std::uint8_t channel, int v) { append(encoder_.encodeValue(channel, v, bytes_)); }

    // A whole Status or Error text: its header, the filler byte that makes
    // the text non-empty, then the characters.
    void text(std::uint8_t channel, std::string_view characters)
    {
        append(encoder_.encodeText(channel, characters, bytes_));
    }

private:
    void append(wire::EncodeResult result)
    {
        if (result == wire::EncodeResult::Ok)
            out_.append(reinterpret_cast<const char*>(bytes_.data()), static_cast<qsizetype>(bytes_.size()));
        bytes_.clear();
    }

    QByteArray& out_;
    wire::Encoder encoder_;
    wire::Bytes bytes_;
};
