#pragma once
// The measurements the engineer asks for on a range (or the whole run), as
// the Measurements panel makes them: steps and response times, accuracy on
// a reference gas, respiration against a reference rate, settling and drift.
// Each gives typed results (MeasurementResult.h) that the panel and the
// report write out through MeasurementText.h. The settings are remembered
// between sessions.

#include "analysis/Accuracy.h"
#include "analysis/MeasurementResult.h"
#include "analysis/RunAnalysis.h"

#include <QSettings>

#include <iterator>
#include <span>
#include <vector>

namespace analysis {

enum class MeasurementKind {
    Steps,
    Accuracy,
    Respiration,
    Settling,
    Drift,
};

// Every kind, in the order the panel offers them. Adding a kind: its value
// above, its name and its measuring in Measurements.cpp, and its place here.
inline constexpr MeasurementKind kMeasurementKinds[]
    = {MeasurementKind::Steps, MeasurementKind::Accuracy, MeasurementKind::Respiration, MeasurementKind::Settling,
       MeasurementKind::Drift};
static_assert(std::size(kMeasurementKinds) == static_cast<std::size_t>(MeasurementKind::Drift) + 1,
              "every measurement kind is listed once");

QString measurementName(MeasurementKind kind);

struct MeasurementSettings {
    GasReference reference{5.0, GasReference::Unit::Percent};
    // 2 mmHg + 5 %: a start, to be replaced by the board's data sheet.
    Tolerance tolerance;
    double referenceBpm = 15;
    double respirationToleranceBpm = 1.0;
    double settlingBand = 1.0; // in the readout's unit
    Readout readout = Readout::Etco2; // what settling and drift look at
};

MeasurementSettings loadMeasurementSettings(QSettings& settings);
void saveMeasurementSettings(QSettings& settings, const MeasurementSettings& values);

// What a measurement reads: the waveform on the board's clock, the numeric
// readouts in their units, the markers (sorted), all on one clock in seconds.
struct MeasurementInput {
    const Series& waveform;
    const ReadoutSeries& readouts;
    std::span<const double> markersS;
};

std::vector<MeasurementResult> measure(MeasurementKind kind, const MeasurementSettings& settings,
                                       const MeasurementInput& input, TimeRange range);

// The measurements made in a session, in the order they were made.
class MeasurementLog {
public:
    void add(const std::vector<MeasurementResult>& records)
    {
        records_.insert(records_.end(), records.begin(), records.end());
    }
    const std::vector<MeasurementResult>& records() const { return records_; }
    void clear() { records_.clear(); }

private:
    std::vector<MeasurementResult> records_;
};

} // namespace analysis
