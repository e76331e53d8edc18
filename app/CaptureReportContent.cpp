#include "app/CaptureReportContent.h"

#include "analysis/ResultConversion.h"
#include "record/CaptureRecordFile.h"

#include <QFileInfo>

#include <algorithm>

ReportContent captureReportContent(const CaptureRun& run, const std::optional<CaptureRecord>& record,
                                   const QString& programVersion)
{
    ReportContent content;
    content.programVersion = programVersion;
    content.captureName = QFileInfo(run.path).fileName();
    content.sha256 = QString::fromLatin1(run.sha256);
    content.port = run.header.port;
    content.device = run.header.device;
    content.start = QDateTime::fromMSecsSinceEpoch(run.header.startWallMs, Qt::UTC);
    content.end = content.start.addMSecs(static_cast<qint64>(run.lastRecordS * 1000));
    analysis::ClockOptions clock;
    content.waveform = analysis::waveformOnBoardClock(run.input, clock, nullptr);

    // The capture's own markers unless the review changed them; both on
    // the capture's clock.
    if (record && record->markers) {
        for (const RecordMarker& m : *record->markers)
            content.markers.push_back({static_cast<double>(m.timeMs) / 1000.0, m.text});
    } else {
        for (const RunMarker& m : run.markers)
            content.markers.push_back({m.atS, m.text});
    }
    if (record) {
        content.boardSerialNumber = record->board.serialNumber;
        content.boardFirmwareRevision = record->board.firmwareRevision;
        content.boardHardwareRevision = record->board.hardwareRevision;
        content.notes = record->notes;
        content.measurements = record->results();
    }
    if (content.measurements.empty()) {
        // The analysis's step markers are the ones reported.
        analysis::RunInput input = run.input;
        input.markersS.clear();
        for (const ReportMarker& m : content.markers)
            input.markersS.push_back(m.atS);
        std::sort(input.markersS.begin(), input.markersS.end());
        content.measurements = analysis::automaticMeasurements(analysis::analyseRun(input).whole);
    }
    return content;
}

CaptureReport captureReport(const QString& capture, const QString& programVersion,
                            const CaptureRunProgress& progress)
{
    CaptureReport report;
    CaptureRun run;
    if (const QString why = readCaptureRun(capture, run, progress); !why.isEmpty()) {
        report.error = QStringLiteral("cannot read %1: %2").arg(capture, why);
        return report;
    }
    const CaptureRecordRead record = readCaptureRecord(capture);
    if (!record.error.isEmpty()) {
        report.error = QStringLiteral("cannot read the record beside %1: %2").arg(capture, record.error);
        return report;
    }
    report.content = captureReportContent(run, record.record, programVersion);
    return report;
}
