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
    const auto it = std::find(consumers_.begin(), consumers_.end(), &consumer);
    if (it == consumers_.end())
        return;
    // While a chunk is being handed round, the slot is only emptied, so the
    // round goes on over the same list.
    if (handingRound_)
        *it = nullptr;
    else
        consumers_.erase(it);
}

void ReceivePump::handRound(QByteArrayView chunk)
{
    handingRound_ = true;
    // A consumer added during the round starts with the next chunk.
    const std::size_t count = consumers_.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (ByteConsumer* consumer = consumers_[i])
            consumer->consume(chunk);
    }
    handingRound_ = false;
    std::erase(consumers_, nullptr);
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
            handRound(chunk);
            total += chunk.size();
        }
    } catch (const SerialError&) {
        // Closed under us: whatever was read has been handed on.
    }
    return total;
}
