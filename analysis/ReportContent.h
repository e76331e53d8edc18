#pragma once
// What a test report says, apart from how it is drawn: what was tested
// (program, capture and its SHA-256, port and device, start and end, the
// board as the operator identified it), the operator's notes, the markers,
// every measurement with its verdict, and the waveform the plots are drawn
// from. The window and the command line fill it the same way for a capture
// (app/CaptureReportContent.h); ui/ReportPdf draws it.

#include "analysis/MeasurementResult.h"
#include "analysis/Series.h"

#include <QDateTime>
#include <QString>

#include <vector>

struct ReportMarker {
    double atS = 0;
    QString text;
    bool operator==(const ReportMarker&) const = default;
};

struct ReportContent {
    QString programVersion;
    QString captureName;
    QString sha256;
    QString port;
    QString device;
    QDateTime start;
    QDateTime end;
    // As the operator entered them; empty where not entered.
    QString boardSerialNumber;
    QString boardFirmwareRevision;
    QString boardHardwareRevision;
    QString notes;
    std::vector<ReportMarker> markers;
    std::vector<analysis::MeasurementResult> measurements;
    // The waveform the plots are drawn from (times on the run's clock).
    analysis::Series waveform;
};
