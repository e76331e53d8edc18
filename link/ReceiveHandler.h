#pragma once
// Receive handling: on every receive notification of the port, drain all
// waiting bytes and feed them, in order, to the decoder.

#include <QObject>

class Decoder;
class SerialPort;

class ReceiveHandler : public QObject {
    Q_OBJECT
public:
    ReceiveHandler(SerialPort& port, Decoder& decoder, QObject* parent = nullptr);

    // Drains the port now; returns the number of bytes decoded.
    qint64 drain();

private:
    void onComm();

    SerialPort& port_;
    Decoder& decoder_;
};
