#pragma once
// The test report as a PDF, drawn with Qt's own PDF writer: what was tested
// (program, capture and its SHA-256, port and device, start and end), the
// operator's notes, the markers, every measurement made with its verdict,
// and a trend plot of each range measured. Needs a QApplication (the plots
// are QCustomPlot's, drawn offscreen).

#include "analysis/MeasurementRecord.h"
#include "analysis/Series.h"

#include <QDateTime>
#include <QString>

#include <vector>

class QIODevice;

struct ReportMarker {
    double atS = 0;
    QString text;
};

struct ReportContent {
    QString programVersion;
    QString captureName;
    QString sha256;
    QString port;
    QString device;
    QDateTime start;
    QDateTime end;
    QString notes;
    std::vector<ReportMarker> markers;
    std::vector<analysis::MeasurementRecord> measurements;
    // The waveform the plots are drawn from (times on the run's clock).
    analysis::Series waveform;
};

// The ranges the plots show: each measured range once, a range open at an
// end closed at the waveform's end.
std::vector<analysis::TimeRange> plottedRanges(const ReportContent& content);

// Writes the report to `out`; returns an empty text, or why not.
QString writeReportPdf(const ReportContent& content, QIODevice& out);
