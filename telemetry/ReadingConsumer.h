#pragma once
// What the board sent, as data: every decoded value with its time, every
// waveform sample at full resolution, the Status and Error texts, and the
// commands and markers that belong to the same run. The decoder produces the
// board's part; the session (live or replayed) and the capture reader add
// the commands and markers. Consumers get each event once, in order, in the
// order they were added to the pipeline.
//
// Times are milliseconds on the source's clock: for a live port the
// session's monotonic clock, for a capture the times of its records, so a
// run replayed or exported carries the times it was recorded with. A value
// carries the time of the chunk it arrived in.

#include "protocol/Readout.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

// One value of a number readout, as the board sent it: in tenths where the
// readout's scale is tenths (etCO2 38.5 mmHg is 385), whole otherwise.
struct Reading {
    Readout readout = Readout::Etco2;
    int value = 0;
    std::int64_t timeMs = 0;
};

// One waveform sample in tenths of the chart's unit (385 is 38.5).
struct WaveformSample {
    int tenths = 0;
    std::int64_t timeMs = 0;
};

class ReadingConsumer {
public:
    virtual ~ReadingConsumer() = default;

    virtual void reading(const Reading& reading) = 0;
    virtual void waveform(const WaveformSample& sample) = 0;

    // A Status or Error text as it grows: `text` is the decoder's own and
    // stays valid only until the next byte; keep a copy only of what you
    // show. An empty text means a header has just cleared it.
    virtual void textChanged(Readout readout, const QString& text, std::int64_t timeMs) = 0;
    // The text is complete: the next header ended it (or the source ended).
    virtual void textCompleted(Readout /*readout*/, const QString& /*text*/, std::int64_t /*timeMs*/) {}

    // A command the program wrote to the board (as far as it went out).
    virtual void commandSent(const QByteArray& /*command*/, std::int64_t /*timeMs*/) {}
    // A marker the operator set, with its optional short text.
    virtual void markerSet(const QString& /*text*/, std::int64_t /*timeMs*/) {}
};
