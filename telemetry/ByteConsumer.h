#pragma once
// One reader of the bytes the board sends. The pipeline hands every chunk
// its source delivers (the live port, or a capture being replayed), once and
// in arrival order, first to the decoder and then to each byte consumer in
// turn, with the chunk's time in milliseconds on the source's clock.

#include <QByteArrayView>

#include <cstdint>

class ByteConsumer {
public:
    virtual ~ByteConsumer() = default;
    virtual void consume(QByteArrayView chunk, std::int64_t timeMs) = 0;
};
