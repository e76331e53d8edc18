#pragma once
// The test report as a PDF, drawn with Qt's own PDF writer: its content
// (analysis/ReportContent.h) and a trend plot of each range measured. Needs a QApplication (the plots
// are QCustomPlot's, drawn offscreen).

#include "analysis/ReportContent.h"

#include <QString>

#include <vector>

class QIODevice;

// The ranges the plots show: each measured range once, a range open at an
// end closed at the waveform's end.
std::vector<analysis::TimeRange> plottedRanges(const ReportContent& content);

// Writes the report to `out`; returns an empty text, or why not.
QString writeReportPdf(const ReportContent& content, QIODevice& out);
