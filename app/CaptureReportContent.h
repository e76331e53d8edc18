#pragma once
// The report of a capture, the same from the review window's Save Report…
// and from --report: what the capture says of itself (its SHA-256, port,
// device, times, waveform) and, from its record, the board's identity, the
// operator, the reference gas, the notes, the markers as changed in review
// and the measurements made, the steps judged by the step response's limits
// entered. With no measurements kept, the automatic analysis's results are
// reported.

#include "analysis/ReportContent.h"
#include "app/CaptureRun.h"
#include "record/CaptureRecord.h"

#include <QString>

#include <optional>

// The content for a run read from its capture and its record (none: nothing
// kept beside the capture). The waveform is taken out of `run`.
ReportContent captureReportContent(CaptureRun& run, const std::optional<CaptureRecord>& record,
                                   const QString& programVersion);

// What the operator entered for a capture, kept in its record: the board's
// identity, the operator, the reference gas and its certificate, and the
// step response's limits. The same for a finished capture's report and for
// the report of a recording still going on.
void takeRecordEntries(ReportContent& content, const CaptureRecord& record);

struct CaptureReport {
    ReportContent content;
    QString error; // the capture or its record could not be read: no report
};
// Reads the capture at `capture` and its record, and makes the content;
// `progress` hears how far the reading of the capture has come.
CaptureReport captureReport(const QString& capture, const QString& programVersion,
                            const CaptureRunProgress& progress = {});
