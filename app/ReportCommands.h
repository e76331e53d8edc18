#pragma once
// The test report of a capture, from the command line or File > Save Report….

#include "analysis/ReportContent.h"

#include <QString>

class QTextStream;

// Writes `content` to `out`, never replacing a file: written beside OUT and
// given its name when complete. Returns an empty text, or why not.
QString saveReport(const ReportContent& content, const QString& out);

// --report CAPTURE OUT: the capture's report from it and its record
// (CaptureReportContent.h), as the review window writes it. Needs a
// QApplication. Returns 0, or 1 with one line on `err`.
int reportCapture(const QString& capture, const QString& out, QTextStream& err);
