#pragma once
// A reading consumer that just remembers: every event in order, and the last
// text of every readout as plain text ('.' as the decimal point). For tests,
// benchmarks and tools that run without a window.

#include "telemetry/ReadingConsumer.h"

#include <QStringList>

#include <array>
#include <vector>

class ReadingLog final : public ReadingConsumer {
public:
    void reading(const Reading& reading) override;
    void waveform(const WaveformSample& sample) override;
    void textChanged(Readout readout, const QString& text, std::int64_t timeMs) override;
    void textCompleted(Readout readout, const QString& text, std::int64_t timeMs) override;
    void commandSent(const QByteArray& command, std::int64_t timeMs) override;
    void markerSet(const QString& text, std::int64_t timeMs) override;

    // The readout's last text: a number in its scale, or the text as it grew.
    QString text(Readout readout) const { return texts_[readoutIndex(readout)]; }
    // How often a readout's text has been replaced.
    int updates(Readout readout) const { return updates_[readoutIndex(readout)]; }
    // The waveform samples in tenths, and as the chart draws them (whole, rounded half to even).
    const std::vector<int>& samples() const { return samples_; }
    std::vector<int> chartSamples() const;

    // Every event as one line of text with its time ("12 reading etco2 385"),
    // for comparing whole runs.
    const QStringList& events() const { return events_; }
    void keepEvents(bool keep) { keepEvents_ = keep; }

    const std::vector<Reading>& readings() const { return readings_; }

private:
    void note(std::int64_t timeMs, QStringView kind, const QString& what);

    std::array<QString, kReadoutCount> texts_{};
    std::array<int, kReadoutCount> updates_{};
    std::vector<int> samples_;
    std::vector<Reading> readings_;
    QStringList events_;
    bool keepEvents_ = false;
};
