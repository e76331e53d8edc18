#pragma once
// Receive handling: on every receive notification of the port, drain all
// waiting bytes and hand each chunk, in order, to the consumers.

#include "link/ByteConsumer.h"

#include <QObject>

#include <vector>

class SerialPort;

class ReceivePump : public QObject {
    Q_OBJECT
public:
    explicit ReceivePump(SerialPort& port, QObject* parent = nullptr);

    // Consumers get the chunks in the order they were added. A consumer may
    // add or remove consumers while it consumes: an added one starts with
    // the next chunk, a removed one is never called again.
    void addConsumer(ByteConsumer& consumer);
    void removeConsumer(ByteConsumer& consumer);

    // Drains the port now; returns the number of bytes handed on.
    qint64 drain();

private:
    void onComm(int commEvent);
    void handRound(QByteArrayView chunk);

    SerialPort& port_;
    std::vector<ByteConsumer*> consumers_; // a removed one is null until the round ends
    bool handingRound_ = false;
};
