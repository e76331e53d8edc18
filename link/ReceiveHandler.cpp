/*
 * Listens to the port's OnComm signal and, for receive events only, reads every waiting chunk and
 * feeds it to the decoder in arrival order; drain() can also be called directly.
 */
#include "link/ReceiveHandler.h"

#include "link/SerialError.h"
#include "link/SerialPort.h"
#include "telemetry/Decoder.h"

ReceiveHandler::ReceiveHandler(SerialPort& port, Decoder& decoder, QObject* parent)
    : QObject(parent)
    , port_(port)
    , decoder_(decoder)
{
    connect(&port_, &SerialPort::OnComm, this, &ReceiveHandler::onComm);
}

void ReceiveHandler::onComm()
{
    // The event is read back from the port, not taken from the signal's argument.
    if (port_.CommEvent() != SerialPort::kEventReceive)
        return;
    drain();
}

qint64 ReceiveHandler::drain()
{
    qint64 total = 0;
    try {
        // Repeats while bytes still wait after each read; InBufferCount() is 0 once the port is
        // closed, which also ends the loop.
        while (port_.InBufferCount() > 0) {
            const QByteArray chunk = port_.Input();
            decoder_.feed(chunk);
            total += chunk.size();
        }
    } catch (const SerialError&) {
        // Closed under us: whatever was read has been decoded.
    }
    return total;
}
