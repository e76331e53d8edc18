#pragma once
// The one path every received chunk takes, whatever its source: the live
// port (link/ReceivePump), a capture being replayed (record/ReplaySource) or
// exported (record/CsvExport). A chunk goes to the decoder first, whose
// readings go to the reading consumers in the order they were added, and
// then to the byte consumers in the order they were added. The commands the
// program sent and the markers the operator set join the same stream of
// reading events, so every consumer sees one run in one order.

#include "telemetry/ByteConsumer.h"
#include "telemetry/ConsumerList.h"
#include "telemetry/Decoder.h"
#include "telemetry/ReadingFanOut.h"

#include <QByteArrayView>

#include <cstdint>

class ChunkPipeline {
public:
    ChunkPipeline();

    // A consumer added while an event is handed round starts with the next;
    // one removed is never called again.
    void addByteConsumer(ByteConsumer& consumer) { bytes_.add(consumer); }
    void removeByteConsumer(ByteConsumer& consumer) { bytes_.remove(consumer); }
    void addReadingConsumer(ReadingConsumer& consumer) { readings_.add(consumer); }
    void removeReadingConsumer(ReadingConsumer& consumer) { readings_.remove(consumer); }

    // A chunk the board sent, arrived at `timeMs` on the source's clock.
    void receive(QByteArrayView chunk, std::int64_t timeMs);
    // A command the program wrote to the board.
    void commandSent(QByteArrayView command, std::int64_t timeMs);
    void markerSet(const QString& text, std::int64_t timeMs);
    // The source has ended: a text still open is complete.
    void finish(std::int64_t timeMs) { decoder_.finish(timeMs); }
    // A new source starts from the decoder's initial state.
    void restart() { decoder_.reset(); }

    const Decoder& decoder() const { return decoder_; }

private:
    ReadingFanOut readings_;
    Decoder decoder_;
    ConsumerList<ByteConsumer> bytes_;
};
