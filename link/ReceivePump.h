#pragma once
// The live source of the chunk pipeline: on every receive notification of
// the port, drain all waiting bytes and hand each chunk, in order and with
// the time it was read, to the pipeline (the decoder, then the byte
// consumers).

#include <QObject>

#include <cstdint>
#include <functional>

class ChunkPipeline;
class SerialPort;

class ReceivePump : public QObject {
    Q_OBJECT
public:
    // Milliseconds on the session's clock.
    using Clock = std::function<std::int64_t()>;

    // Without a clock every chunk is stamped 0.
    ReceivePump(SerialPort& port, ChunkPipeline& pipeline, Clock clock = {}, QObject* parent = nullptr);

    // Drains the port now; returns the number of bytes handed on.
    qint64 drain();

private:
    void onComm(int commEvent);

    SerialPort& port_;
    ChunkPipeline& pipeline_;
    Clock clock_;
};
