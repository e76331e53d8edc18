#pragma once
// Where decoded values go: the main window in the program, a plain table in
// tests and tools.

#include "protocol/Readout.h"

#include <QString>

class TelemetrySink {
public:
    virtual ~TelemetrySink() = default;

    // Replaces a readout's text. For Status and Error the reference is the
    // decoder's own growing text: it stays valid only until the next byte, and
    // a sink that keeps a copy of it makes the next append copy the whole text,
    // so keep only what you show.
    virtual void showReadout(Readout readout, const QString& text) = 0;

    // One new waveform column, on the chart's scale (0..102).
    virtual void plotSample(int value) = 0;
};
