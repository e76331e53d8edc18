#pragma once
// One reader of the bytes the board sends. The receive pump hands every chunk
// it drains from the port, once and in arrival order, to each of its
// consumers in turn: the decoder first, then anything that keeps a copy.

#include <QByteArrayView>

class ByteConsumer {
public:
    virtual ~ByteConsumer() = default;
    virtual void consume(QByteArrayView chunk) = 0;
};
