#pragma once
// Gathers a run from the reading pipeline (live or a capture replayed) into
// the plain series the analysis takes: waveform samples with their arrival
// times, the numeric readouts in their units, the waveform rate commands and
// the markers. Times arrive in milliseconds and leave in seconds. A long run
// (a capture read whole) keeps its values compactly while it is read
// (analysis::ArrivedValues) and its waveform apart from the input, to be put
// on the board's clock once.

#include "analysis/RunAnalysis.h"
#include "analysis/ArrivedValues.h"
#include "telemetry/ReadingConsumer.h"

#include <array>

class RunCollector final : public ReadingConsumer {
public:
    enum class Waveform { InInput, Compact };
    explicit RunCollector(Waveform waveform = Waveform::InInput)
        : compact_(waveform == Waveform::Compact)
    {
    }

    void reading(const Reading& reading) override;
    void waveform(const WaveformSample& sample) override;
    void textChanged(Readout, const QString&, std::int64_t) override { }
    void commandSent(const QByteArray& command, std::int64_t timeMs) override;
    void markerSet(const QString& text, std::int64_t timeMs) override;

    const analysis::RunInput& input() const { return input_; }
    // The input, its readouts holding no more memory than their values need.
    // Compact: without the waveform (takeWaveform()), and only once.
    analysis::RunInput take();
    // The waveform as it arrived (Compact), its values in tenths of mmHg.
    analysis::ArrivedValues takeWaveform() { return std::move(waveform_); }

private:
    bool compact_ = false;
    analysis::RunInput input_;
    analysis::ArrivedValues waveform_;
    std::array<analysis::ArrivedValues, kReadoutCount> readouts_; // Compact

};
