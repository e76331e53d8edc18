#pragma once
// The one place a measurement result becomes words: the Measurements panel's
// table, the report and anything else that shows a result to people write
// these texts, so they read the same everywhere. Units come from the readout
// table.

#include "analysis/MeasurementResult.h"

#include <QString>

namespace analysis {

struct MeasurementText {
    QString what; // "Step 1 (rise)", "Accuracy", "Drift of Bench temperature"
    QString range; // "12.34 s to 56.78 s", or "whole run"
    QString result;
    QString reference; // "-" for none
    QString tolerance; // "-" for none
    QString verdict; // "pass", "FAIL" or "-"
    QString note;
    bool operator==(const MeasurementText&) const = default;
};

MeasurementText measurementText(const MeasurementResult& result);

// "12.34 s to 56.78 s", or "whole run".
QString rangeText(TimeRange range);
// "pass", "FAIL" or "-".
QString verdictText(std::optional<bool> pass);
// "rise time 85 ms", "mean 38.07 mmHg", "R² 0.982".
QString valueText(const ResultValue& value);

} // namespace analysis
