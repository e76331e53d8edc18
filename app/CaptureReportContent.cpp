/*
 * Builds the report content for one capture. The run read from the file supplies the header, the
 * moments of pressure and temperature, the waveform and the markers. The record file beside it,
 * when there is one, supplies the board, operator, gas, notes, any markers changed in review and
 * the measurements. Without recorded measurements, the whole capture is analysed at its markers.
 * captureReport reads both files and fills error instead of content when either cannot be read.
 */
#include "app/CaptureReportContent.h"

#include "analysis/ResultConversion.h"
#include "analysis/StepTolerance.h"
#include "record/CaptureRecordFile.h"

#include <QFileInfo>
#include <QSysInfo>

#include <algorithm>

namespace {

analysis::Moments readoutMoments(const CaptureRun& run, Readout readout)
{
    return analysis::momentsOf(run.input.readouts[readoutIndex(readout)].v);
}

} // namespace

void takeRecordEntries(ReportContent& content, const CaptureRecord& record)
{
    content.board.serialNumber = record.board.serialNumber;
    content.board.firmware = record.board.firmwareRevision;
    content.board.hardwareRevision = record.board.hardwareRevision;
    content.operatorName = record.operatorName;
    content.conditions.referenceGas = record.referenceGas.concentration;
    content.conditions.certificate = record.referenceGas.certificate;
    content.stepTolerance = record.stepTolerance;
}

ReportContent captureReportContent(CaptureRun& run, const std::optional<CaptureRecord>& record,
                                   const QString& programVersion)
{
    ReportContent content;
    content.programVersion = programVersion;
    content.station = QSysInfo::machineHostName();
    content.captureName = QFileInfo(run.path).fileName();
    content.sha256 = QString::fromLatin1(run.sha256);
    content.port = run.header.port;
    content.device = run.header.device;
    content.start = QDateTime::fromMSecsSinceEpoch(run.header.startWallMs, Qt::UTC);
    content.coveredS = run.lastRecordS;
    // The end is the start plus the last record's time, so 90.5 s gives a time 90 500 ms later.
    content.end = content.start.addMSecs(static_cast<qint64>(run.lastRecordS * 1000));
    // Damage keeps where reading stopped, beside the file's full size.
    if (run.stoppedAt)
        content.damage = ReportDamage{run.stoppedAt->offset, QFileInfo(run.path).size(), run.stoppedAt->reason};
    content.conditions.pressure = readoutMoments(run, Readout::Pressure);
    content.conditions.temperature = readoutMoments(run, Readout::Temperature);
    // Taken out of the run, not copied: a week's waveform is hundreds of
    // megabytes.
    content.waveform = takeRunWaveform(run);

    // The capture's own markers unless the review changed them; both on
    // the capture's clock.
    if (record && record->markers) {
        // Record markers are in milliseconds, so 1500 becomes 1.5 s.
        for (const RecordMarker& m : *record->markers)
            content.markers.push_back({static_cast<double>(m.timeMs) / 1000.0, m.text});
    } else {
        for (const RunMarker& m : run.markers)
            content.markers.push_back({m.atS, m.text});
    }
    if (record) {
        takeRecordEntries(content, *record);
        content.notes = record->notes;
        // Measurements taken from the record skip the automatic analysis below.
        content.measurements = record->results();
    }
    if (content.measurements.empty()) {
        // The analysis's step markers are the ones reported.
        std::vector<double> markers;
        for (const ReportMarker& m : content.markers)
            markers.push_back(m.atS);
        std::sort(markers.begin(), markers.end());
        // The analysis reads content.waveform, which now holds the run's waveform, together with
        // the readouts still in the run.
        analysis::RangeResults whole = analysis::analyseRange(content.waveform, run.input.readouts, markers, {});
        // The steps one by one go to the step response table; the
        // measurement table has their spread.
        content.steps = std::move(whole.steps);
        // A moved-from vector is in an unspecified state, so clearing it leaves whole with no
        // steps before the measurements are derived.
        whole.steps.clear();
        content.measurements = analysis::automaticMeasurements(whole);
    }
    // Steps measured without limits of their own are judged by the limits
    // entered for the capture.
    analysis::judgeSteps(content.measurements, content.stepTolerance);
    return content;
}

CaptureReport captureReport(const QString& capture, const QString& programVersion,
                            const CaptureRunProgress& progress)
{
    CaptureReport report;
    CaptureRun run;
    // On either failure, content stays default and only error is set.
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
