#pragma once
// The test report of a capture, from the command line or File > Save Report….

#include "analysis/MeasurementRecord.h"
#include "app/CaptureRun.h"
#include "ui/ReportPdf.h"

#include <QString>

class QTextStream;

// --report's exit status when the report was written but the capture is
// damaged part-way: the report covers the part before the damage.
inline constexpr int kReportOfDamagedCapture = 4;

// The report's content for a run read from its capture: what the capture
// says of itself, where it is damaged, the conditions from the board's own
// readouts and the waveform on the capture's clock, taken out of `run`
// (held once: a week's waveform is hundreds of megabytes).
ReportContent reportContentFor(CaptureRun& run, const QString& programVersion);

// Writes `content` to `out`, never replacing a file: written beside OUT and
// given its name when complete. Returns an empty text, or why not.
QString saveReport(const ReportContent& content, const QString& out);

// --report CAPTURE OUT: the measurements saved with the capture's review,
// or else the automatic analysis's results with the step response. Needs a
// QApplication. Returns 0; kReportOfDamagedCapture with one line on `err`
// when the capture is damaged part-way; or 1 with one line on `err` when no
// report was written. `now` is the report's date.
int reportCapture(const QString& capture, const QString& out, QTextStream& err,
                  const QDateTime& now = QDateTime::currentDateTimeUtc());
