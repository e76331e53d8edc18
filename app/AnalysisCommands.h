#pragma once
// What the command line does with the analysis, without a window.

#include "app/CaptureRun.h"

#include <QString>

class QTextStream;
class TerminalProgress;

// Reading a capture with its progress on the terminal, when there is one to
// show it (TerminalProgress.h); else no progress at all.
CaptureRunProgress progressShownBy(TerminalProgress& progress);

// --analyze CAPTURE: the automatic analysis of the capture as JSON (the
// fields are described in docs/analysis-json.md) on `out`. Needs no
// QApplication. Returns 0, or 1 with one line on `err` when the capture
// cannot be read; a capture damaged part way is analysed up to the damage
// and `err` says where it stopped. While it reads and analyses, standard
// error shows how far it has come, when it is a terminal.
int analyzeCapture(const QString& capture, QTextStream& out, QTextStream& err);
