#pragma once
// The test report of a capture, from the command line or File > Save Report….

#include "analysis/MeasurementRecord.h"
#include "app/CaptureRun.h"
#include "ui/ReportPdf.h"

#include <QString>

class QTextStream;

// The report's content for a run read from its capture.
ReportContent reportContentFor(const CaptureRun& run, const QString& programVersion);

// Writes `content` to `out`, never replacing a file: written beside OUT and
// given its name when complete. Returns an empty text, or why not.
QString saveReport(const ReportContent& content, const QString& out);

// --report CAPTURE OUT: the measurements saved with the capture's review,
// or else the automatic analysis's results. Needs a QApplication. Returns 0,
// or 1 with one line on `err`.
int reportCapture(const QString& capture, const QString& out, QTextStream& err);
