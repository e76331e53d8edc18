#include "link/ReceivePump.h"

#include "link/SerialError.h"
#include "link/SerialPort.h"

#include <algorithm>

ReceivePump::ReceivePump(SerialPort& port, QObject* parent)
    : QObject(parent)
    , port_(port)
{
    connect(&port_, &SerialPort::OnComm, this, &ReceivePump::onComm);
}

void ReceivePump::addConsumer(ByteConsumer& consumer)
{
    if (std::find(consumers_.begin(), consumers_.end(), &consumer) == consumers_.end())
        consumers_.push_back(&consumer);
}

void ReceivePump::removeConsumer(ByteConsumer& consumer)
{
    std::erase(consumers_, &consumer);
}

void ReceivePump::onComm(int commEvent)
{
    if (commEvent != SerialPort::kEventReceive)
        return;
    drain();
}

qint64 ReceivePump::drain()
{
    qint64 total = 0;
    try {
        while (port_.InBufferCount() > 0) {
            const QByteArray chunk = port_.Input();
            // A consumer may change the list while it consumes: one added
            // now starts with the next chunk, one removed now gets nothing
            // more (it may be gone already).
            const std::vector<ByteConsumer*> consumers = consumers_;
            for (ByteConsumer* consumer : consumers) {
                if (std::find(consumers_.begin(), consumers_.end(), consumer) != consumers_.end())
                    consumer->consume(chunk);
            }
            total += chunk.size();
        }
    } catch (const SerialError&) {
        // Closed under us: whatever was read has been handed on.
    }
    return total;
}
