#pragma once
// The test report of a capture, from the command line or File > Save Report….

#include "analysis/ReportContent.h"

#include <QString>

#include <QDateTime>

class QTextStream;

// --report's exit status when the report was written but the capture is
// damaged part-way: the report covers the part before the damage.
inline constexpr int kReportOfDamagedCapture = 4;

// Writes `content` to `out`, never replacing a file: written beside OUT and
// given its name when complete. Returns an empty text, or why not.
QString saveReport(const ReportContent& content, const QString& out);

// --report's exit status when the report was written but the capture is
// damaged part-way: the report covers the part before the damage.
inline constexpr int kReportOfDamagedCapture = 4;

