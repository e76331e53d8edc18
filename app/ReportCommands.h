#pragma once
// The test report of a capture, from the command line or File > Save Report….

#include "analysis/ReportContent.h"

#include <QDateTime>
#include <QString>

class QTextStream;

// --report's exit status when the report was written but the capture is
// damaged part-way: the report covers the part before the damage.
inline constexpr int kReportOfDamagedCapture = 4;

// Writes `content` to `out`, never replacing a file: written beside OUT and
// given its name when complete. Returns an empty text, or why not.
QString saveReport(const ReportContent& content, const QString& out);

// --report CAPTURE OUT: the capture's report from it and its record
// (CaptureReportContent.h), as the review window writes it. Needs a
// QApplication. Returns 0; kReportOfDamagedCapture with one line on `err`
// when the capture is damaged part-way; or 1 with one line on `err` when no
// report was written. `now` is the report's date.
int reportCapture(const QString& capture, const QString& out, QTextStream& err,
                  const QDateTime& now = QDateTime::currentDateTimeUtc());

