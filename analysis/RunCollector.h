#pragma once
// Gathers a run from the reading pipeline (live or a capture replayed) into
// the plain series the analysis takes: waveform samples with their arrival
// times, the numeric readouts in their units, the waveform rate commands and
// the markers. Times arrive in milliseconds and leave in seconds.

#include "analysis/RunAnalysis.h"
#include "telemetry/ReadingConsumer.h"

class RunCollector final : public ReadingConsumer {
public:
    void reading(const Reading& reading) override;
    void waveform(const WaveformSample& sample) override;
    void textChanged(Readout, const QString&, std::int64_t) override { }
    void commandSent(const QByteArray& command, std::int64_t timeMs) override;
    void markerSet(const QString& text, std::int64_t timeMs) override;

    const analysis::RunInput& input() const { return input_; }
    analysis::RunInput take() { return std::move(input_); }

private:
    analysis::RunInput input_;
};
