#include "app/ReportCommands.h"

#include "app/AnalysisCommands.h"
#include "app/CommandLine.h"
#include "app/TerminalProgress.h"
#include "app/SavedReview.h"
#include "record/NoReplaceFile.h"

#include <talvo/Version.h>

#include <QFileInfo>
#include <QSysInfo>
#include <QTextStream>

#include <algorithm>
#include <optional>

namespace {

analysis::Moments readoutMoments(const CaptureRun& run, Readout readout)
{
    return analysis::momentsOf(run.input.readouts[readoutIndex(readout)].v);
}

} // namespace

ReportContent reportContentFor(CaptureRun& run, const QString& programVersion)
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
    content.end = content.start.addMSecs(static_cast<qint64>(run.lastRecordS * 1000));
    if (run.stoppedAt)
        content.damage = ReportDamage{run.stoppedAt->offset, QFileInfo(run.path).size(), run.stoppedAt->reason};
    content.conditions.pressure = readoutMoments(run, Readout::Pressure);
    content.conditions.temperature = readoutMoments(run, Readout::Temperature);
    for (const RunMarker& m : run.markers)
        content.markers.push_back({m.atS, m.text});
    content.waveform = analysis::takeWaveformOnBoardClock(run.input, {});
    return content;
}

QString saveReport(const ReportContent& content, const QString& out)
{
    if (nameTaken(out))
        return out + QStringLiteral(" exists already; a report never replaces a file");
    NoReplaceFile pdf(out);
    if (!pdf.open())
        return QStringLiteral("cannot write beside ") + out + QStringLiteral(": ") + pdf.error();
    if (const QString why = writeReportPdf(content, pdf.device()); !why.isEmpty())
        return QStringLiteral("cannot write ") + out + QStringLiteral(": ") + why;
    if (!pdf.publish(false)) {
        if (pdf.nameWasTaken())
            return out + QStringLiteral(" appeared while writing; a report never replaces a file");
        return QStringLiteral("cannot write ") + out + QStringLiteral(": ") + pdf.error();
    }
    return {};
}

int reportCapture(const QString& capture, const QString& out, QTextStream& err, const QDateTime& now)
{
    CaptureRun run;
    // How far the reading has come, on a terminal (cleared once read).
    std::optional<TerminalProgress> progress(std::in_place, stderr,
                                             QStringLiteral("%1: %2").arg(QLatin1String(kProgramName), capture));
    const QString readFailure = readCaptureRun(capture, run, progressShownBy(*progress));
    progress.reset();
    if (const QString why = readFailure; !why.isEmpty()) {
        err << kProgramName << ": cannot read " << capture << ": " << why << Qt::endl;
        return 1;
    }
    const SavedReviewRead saved = readSavedReview(capture);
    if (!saved.error.isEmpty()) {
        err << kProgramName << ": cannot read the review beside " << capture << ": " << saved.error << Qt::endl;
        return 1;
    }
    ReportContent content = reportContentFor(run, QString::fromLatin1(talvo::kVersion));
    content.reportTime = now;
    if (saved.review)
        content.notes = saved.review->notes;
    if (saved.review && !saved.review->measurements.empty()) {
        content.measurements = saved.review->measurements;
    } else {
        std::vector<double> markers = run.input.markersS;
        std::sort(markers.begin(), markers.end());
        analysis::RangeResults whole = analysis::analyseRange(content.waveform, run.input.readouts, markers, {});
        // The steps one by one go to the step response table; the
        // measurement table has their spread.
        content.steps = std::move(whole.steps);
        whole.steps.clear();
        content.measurements = analysis::automaticMeasurements(whole);
    }
    if (const QString why = saveReport(content, out); !why.isEmpty()) {
        err << kProgramName << ": " << why << Qt::endl;
        return 1;
    }
    if (run.stoppedAt) {
        err << kProgramName << ": " << capture << ": damaged at byte " << run.stoppedAt->offset << " ("
            << run.stoppedAt->reason << "); the report covers the " << QString::number(content.coveredS, 'f', 3)
            << " s before it" << Qt::endl;
        return kReportOfDamagedCapture;
    }
    return 0;
}
