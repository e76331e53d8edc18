#pragma once
// What the command line does with the analysis, without a window.

#include <QString>

class QTextStream;

// --analyze CAPTURE: the automatic analysis of the capture as JSON (the
// fields are described in docs/analysis-json.md) on `out`. Needs no
// QApplication. Returns 0, or 1 with one line on `err` when the capture
// cannot be read; a capture damaged part way is analysed up to the damage
// and `err` says where it stopped.
int analyzeCapture(const QString& capture, QTextStream& out, QTextStream& err);
