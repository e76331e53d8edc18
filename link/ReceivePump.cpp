/*
 * Drains the port on each receive notification and hands every chunk to the pipeline, stamped with
 * the clock's time at the moment it was read, or 0 without a clock.
 */
#include "link/ReceivePump.h"

#include "link/SerialError.h"
#include "link/SerialPort.h"
#include "telemetry/ChunkPipeline.h"

ReceivePump::ReceivePump(SerialPort& port, ChunkPipeline& pipeline, Clock clock, QObject* parent)
    : QObject(parent)
    , port_(port)
    , pipeline_(pipeline)
    , clock_(std::move(clock))
{
    connect(&port_, &SerialPort::OnComm, this, &ReceivePump::onComm);
}

void ReceivePump::onComm(int commEvent)
{
    // Uses the event passed with the signal; only receive events drain.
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
            // The time is taken per chunk after Input() returned, so chunks read in one drain may
            // carry different stamps.
            pipeline_.receive(chunk, clock_ ? clock_() : 0);
            total += chunk.size();
        }
    } catch (const SerialError&) {
        // Closed under us: whatever was read has been handed on.
    }
    // When the port closes mid-loop, the count covers only the chunks handed on before it closed.
    return total;
}
