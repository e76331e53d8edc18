#pragma once
// One measurement as the report and the panel list it: what was measured,
// over which range, the result, the reference and tolerance it was judged
// against and the verdict, all as the words and figures people read. Saved
// with a capture's review (as JSON) so a report can be written again later.

#include "analysis/RunAnalysis.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>
#include <vector>

namespace analysis {

struct MeasurementRecord {
    QString what; // "Step 1 (rise)", "Accuracy", ...
    TimeRange range;
    QString result;
    QString reference; // empty: none
    QString tolerance; // empty: none
    std::optional<bool> pass; // no verdict without a reference
    QString note; // e.g. that a marker was set by hand
};

// "12.34 s to 56.78 s", or "whole run".
QString rangeText(TimeRange range);
// "pass", "FAIL" or "-".
QString verdictText(std::optional<bool> pass);

// The automatic results of a range (what --analyze finds) as measurements:
// every step, the spread of the rise and fall times, the respiration and the
// drift of every readout with values.
std::vector<MeasurementRecord> automaticMeasurements(const RangeResults& results);

QJsonObject measurementToJson(const MeasurementRecord& record);
// Nothing when `object` has no "what" or "result".
std::optional<MeasurementRecord> measurementFromJson(const QJsonObject& object);
QJsonArray measurementsToJson(const std::vector<MeasurementRecord>& records);
std::vector<MeasurementRecord> measurementsFromJson(const QJsonArray& array);

} // namespace analysis
