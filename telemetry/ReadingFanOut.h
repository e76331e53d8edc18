#pragma once
// Hands every reading event on to any number of reading consumers, in the
// order they were added; the list may change while an event is handed on
// (see ConsumerList).

#include "telemetry/ConsumerList.h"
#include "telemetry/ReadingConsumer.h"

class ReadingFanOut final : public ReadingConsumer {
public:
    void add(ReadingConsumer& consumer) { consumers_.add(consumer); }
    void remove(ReadingConsumer& consumer) { consumers_.remove(consumer); }

    void reading(const Reading& r) override
    {
        consumers_.forEach([&](ReadingConsumer& c) { c.reading(r); });
    }
    void waveform(const WaveformSample& s) override
    {
        consumers_.forEach([&](ReadingConsumer& c) { c.waveform(s); });
    }
    void textChanged(Readout readout, const QString& text, std::int64_t timeMs) override
    {
        consumers_.forEach([&](ReadingConsumer& c) { c.textChanged(readout, text, timeMs); });
    }
    void textCompleted(Readout readout, const QString& text, std::int64_t timeMs) override
    {
        consumers_.forEach([&](ReadingConsumer& c) { c.textCompleted(readout, text, timeMs); });
    }
    void commandSent(const QByteArray& command, std::int64_t timeMs) override
    {
        consumers_.forEach([&](ReadingConsumer& c) { c.commandSent(command, timeMs); });
    }
    void markerSet(const QString& text, std::int64_t timeMs) override
    {
        consumers_.forEach([&](ReadingConsumer& c) { c.markerSet(text, timeMs); });
    }

private:
    ConsumerList<ReadingConsumer> consumers_;
};
