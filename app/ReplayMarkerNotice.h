#pragma once
// Tells of the markers a replay passes: a reading consumer that hands each
// marker's text on while it is switched on (during a replay), and ignores
// everything else.

#include "telemetry/ReadingConsumer.h"

#include <functional>
#include <utility>

class ReplayMarkerNotice final : public ReadingConsumer {
public:
    explicit ReplayMarkerNotice(std::function<void(const QString&)> tell)
        : tell_(std::move(tell))
    {
    }
    void setActive(bool active) { active_ = active; }

    void reading(const Reading&) override {}
    void waveform(const WaveformSample&) override {}
    void textChanged(Readout, const QString&, std::int64_t) override {}
    void markerSet(const QString& text, std::int64_t) override
    {
        if (active_)
            tell_(text);
    }

private:
    std::function<void(const QString&)> tell_;
    bool active_ = false;
};
