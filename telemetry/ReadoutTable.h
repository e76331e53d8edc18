#pragma once
// A sink that just remembers: the last text of every readout and every
// waveform sample, in order. For tests and tools that run without a window.

#include "telemetry/TelemetrySink.h"

#include <array>
#include <vector>

class ReadoutTable final : public TelemetrySink {
public:
    void showReadout(Readout readout, const QString& text) override;
    void plotSample(int value) override;

    QString text(Readout readout) const { return texts_[static_cast<std::size_t>(readout)]; }
    // How often a readout's text has been replaced.
    int updates(Readout readout) const { return updates_[static_cast<std::size_t>(readout)]; }
    const std::vector<int>& samples() const { return samples_; }

private:
    std::array<QString, kReadoutCount> texts_{};
    std::array<int, kReadoutCount> updates_{};
    std::vector<int> samples_;
};
