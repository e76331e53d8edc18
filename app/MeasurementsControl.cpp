#include "app/MeasurementsControl.h"

#include "analysis/HistoryInput.h"
#include "analysis/StepTolerance.h"
#include "app/CaptureReportContent.h"
#include "app/ReportCommands.h"
#include "record/CaptureRecordFile.h"
#include "ui/MeasurementsDock.h"
#include "ui/MeasurementsPanel.h"
#include "ui/ReportPathDialog.h"
#include "ui/TrendPlotArea.h"
#include "ui/TrendsWindow.h"

#include <talvo/Version.h>

#include <QDir>
#include <QSettings>
#include <QStatusBar>

#include <algorithm>
#include <memory>

namespace {

MeasurementsPanel::Data dataOf(const ReadingHistory& history, std::int64_t fromMs, std::int64_t toMs)
{
    return {analysis::runInputFromHistory(history, fromMs, toMs)};
}

void askReport(MeasurementsPanel& panel, const MeasurementsSubject& subject)
{
    const QString path = askReportPath(&panel);
    if (path.isEmpty())
        return;
    if (const QString why = saveSubjectReport(panel, subject, path); !why.isEmpty())
        showReportNotSaved(panel, why);
}

// A review's measurements and notes: shown again from the capture's record,
// and kept there whenever they change. Each change is an edit of the record
// as it is on disk then, so another window's changes stay; the panel then
// lists what the record holds.
void keepInRecord(MeasurementsPanel& panel, TrendsWindow& window, const QString& capture)
{
    const CaptureRecordRead read = readCaptureRecord(capture);
    if (!read.error.isEmpty()) {
        // Left as it is: writing over it would lose what it holds.
        window.statusBar()->showMessage(
            QObject::tr("The record beside the capture was not read, and nothing is kept there: %1").arg(read.error));
        return;
    }
    if (read.record) {
        panel.setNotes(read.record->notes);
        panel.setRecords(read.record->results());
    }
    const auto said = [&window, capture](const QString& why) {
        window.statusBar()->showMessage(
            why.isEmpty() ? QObject::tr("Measurements saved to %1").arg(QDir::toNativeSeparators(recordPathFor(capture)))
                          : QObject::tr("Measurements not saved: %1").arg(why));
    };
    // How many of the panel's measurements the record holds already.
    auto kept = std::make_shared<std::size_t>(panel.log().records().size());
    // Small edits, written at every change, so nothing typed is lost when
    // the window or the program goes.
    QObject::connect(&panel, &MeasurementsPanel::notesEdited, &panel, [&panel, capture, said] {
        const QString notes = panel.notes();
        said(changeCaptureRecord(capture, [&notes](CaptureRecord& record) { record.notes = notes; }).error);
    });
    QObject::connect(&panel, &MeasurementsPanel::measured, &panel, [&panel, capture, said, kept] {
        const auto& all = panel.log().records();
        const std::vector<analysis::MeasurementResult> made(all.begin() + long(std::min(*kept, all.size())), all.end());
        const CaptureRecordChange change
            = changeCaptureRecord(capture, [&made](CaptureRecord& record) { record.addMeasurements(made); });
        if (change.error.isEmpty()) {
            // Another window's measurements show here too.
            panel.setRecords(change.record.results());
            *kept = panel.log().records().size();
        }
        said(change.error);
    });
}

} // namespace

analysis::Series reportWaveformOf(const ReadingHistory& history)
{
    return analysis::waveformOnBoardClock(
        dataOf(history, MeasurementsPanel::kWholeRun.first, MeasurementsPanel::kWholeRun.second).input, {}, nullptr);
}

ReportConditions reportConditionsOf(const ReadingHistory& history)
{
    const analysis::RunInput input = analysis::runInputFromHistory(history, MeasurementsPanel::kWholeRun.first,
                                                                   MeasurementsPanel::kWholeRun.second);
    ReportConditions conditions;
    conditions.pressure = analysis::momentsOf(input.readouts[readoutIndex(Readout::Pressure)].v);
    conditions.temperature = analysis::momentsOf(input.readouts[readoutIndex(Readout::Temperature)].v);
    return conditions;
}

std::vector<ReportMarker> reportMarkersOf(const ReadingHistory& history)
{
    std::vector<ReportMarker> markers;
    for (const ReadingHistory::Marker& m : history.markers())
        markers.push_back({double(m.timeMs) / 1000, m.text});
    return markers;
}

QString savePanelReport(const MeasurementsPanel& panel, ReportContent base, const QString& path)
{
    base.notes = panel.notes();
    base.measurements = panel.log().records();
    analysis::judgeSteps(base.measurements, base.stepTolerance);
    return saveReport(base, path);
}

QString saveSubjectReport(const MeasurementsPanel& panel, const MeasurementsSubject& subject, const QString& path)
{
    if (subject.capturePath.isEmpty())
        return savePanelReport(panel, subject.reportBase ? subject.reportBase() : ReportContent{}, path);
    CaptureReport report = captureReport(subject.capturePath, QString::fromLatin1(talvo::kVersion));
    if (!report.error.isEmpty())
        return report.error;
    report.content.reportTime = QDateTime::currentDateTimeUtc();
    return saveReport(report.content, path);
}

MeasurementsPanel* attachMeasurementsPanel(TrendsWindow& window, const ReadingHistory& history,
                                           MeasurementsSubject subject)
{
    // Measure takes a snapshot of the history, at once, and copies the
    // range from it beside the event loop while live data keep arriving.
    auto* panel = new MeasurementsPanel([&history](std::int64_t fromMs, std::int64_t toMs) {
        auto snapshot = std::make_shared<const ReadingHistory::Snapshot>(history.snapshot());
        return [snapshot, fromMs, toMs] {
            return MeasurementsPanel::Data{analysis::runInputFromHistory(*snapshot, fromMs, toMs)};
        };
    });
    {
        QSettings settings;
        panel->setSettings(analysis::loadMeasurementSettings(settings));
    }
    dockMeasurementsPanel(window, *panel);

    panel->setTimeOrigin([&history] { return history.firstMs(); });
    QObject::connect(window.plotArea(), &TrendPlotArea::rangeSelected, panel,
                     [panel](std::int64_t fromMs, std::int64_t toMs) {
                         panel->setSelectedRange({{fromMs, toMs}});
                     });
    QObject::connect(&window, &TrendsWindow::selectionCleared, panel, [panel] { panel->setSelectedRange(std::nullopt); });
    QObject::connect(panel, &MeasurementsPanel::reportRequested, panel,
                     [panel, subject] { askReport(*panel, subject); });
    // The references and tolerances used are kept for the next time.
    QObject::connect(panel, &MeasurementsPanel::measured, panel, [panel] {
        QSettings settings;
        analysis::saveMeasurementSettings(settings, panel->settings());
    });
    if (!subject.capturePath.isEmpty())
        keepInRecord(*panel, window, subject.capturePath);
    return panel;
}
