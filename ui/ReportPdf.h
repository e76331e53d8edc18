#pragma once
// The test report as a PDF/A-1b, drawn with Qt's own PDF writer, for a
// quality manager to sign. Page 1: what was tested (program, board, capture
// and its SHA-256, operator, station, date), the conditions of the run and
// every measurement with its verdict, and an overall verdict; then the step
// response as one table, a few plots of what was measured, the markers and
// the operator's notes. Times are seconds from the capture's start. Text
// from outside (notes, markers, the capture's header) is shown character by
// character, never obeyed. Needs a QApplication (the plots are QCustomPlot's,
// drawn offscreen).

#include "analysis/ReportContent.h"

#include <QString>

#include <optional>
#include <vector>

class QIODevice;

// Writes the report to `out`; returns an empty text, or why not.
QString writeReportPdf(const ReportContent& content, QIODevice& out);
