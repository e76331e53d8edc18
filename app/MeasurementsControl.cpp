#include "app/MeasurementsControl.h"

#include "analysis/HistoryInput.h"
#include "app/ReportCommands.h"
#include "app/SavedReview.h"
#include "ui/MeasurementsPanel.h"
#include "ui/ReportPathDialog.h"
#include "ui/TrendPlotArea.h"
#include "ui/TrendsWindow.h"

#include <QAction>
#include <QDir>
#include <QDockWidget>
#include <QMessageBox>
#include <QSettings>
#include <QStatusBar>

namespace {

MeasurementsPanel::Data dataOf(const ReadingHistory& history, std::int64_t fromMs, std::int64_t toMs)
{
    analysis::RunInput input = analysis::runInputFromHistory(history, fromMs, toMs);
    MeasurementsPanel::Data data;
    data.waveform = analysis::waveformOnBoardClock(input, {}, nullptr);
    data.readouts = std::move(input.readouts);
    data.markersS = std::move(input.markersS);
    return data;
}

void askReport(MeasurementsPanel& panel, const MeasurementsSubject& subject)
{
    const QString path = askReportPath(&panel);
    if (path.isEmpty())
        return;
    if (const QString why = savePanelReport(panel, subject.reportBase(), path); !why.isEmpty())
        QMessageBox::warning(&panel, QObject::tr("Save Report"), why);
}

// A review's measurements and notes: shown again from beside the capture,
// and saved there whenever they change.
void keepBesideCapture(MeasurementsPanel& panel, TrendsWindow& window, const QString& capture)
{
    const SavedReviewRead saved = readSavedReview(capture);
    if (!saved.error.isEmpty()) {
        // Left as it is: saving over it would lose what it holds.
        window.statusBar()->showMessage(
            QObject::tr("The measurements beside the capture were not read, and are not saved: %1").arg(saved.error));
        return;
    }
    if (saved.review) {
        panel.setNotes(saved.review->notes);
        panel.setRecords(saved.review->measurements);
    }
    const auto save = [&panel, &window, capture] {
        const QString why = writeSavedReview(capture, {panel.notes(), panel.log().records()});
        window.statusBar()->showMessage(
            why.isEmpty()
                ? QObject::tr("Measurements saved to %1").arg(QDir::toNativeSeparators(reviewPathFor(capture)))
                : QObject::tr("Measurements not saved: %1").arg(why));
    };
    // Small files: saved at every change, so nothing typed is lost when the
    // window or the program goes.
    QObject::connect(&panel, &MeasurementsPanel::notesEdited, &panel, save);
    QObject::connect(&panel, &MeasurementsPanel::measured, &panel, save);
}

} // namespace

analysis::Series reportWaveformOf(const ReadingHistory& history)
{
    return dataOf(history, MeasurementsPanel::kWholeRun.first, MeasurementsPanel::kWholeRun.second).waveform;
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
    return saveReport(base, path);
}

MeasurementsPanel* attachMeasurementsPanel(TrendsWindow& window, const ReadingHistory& history,
                                           MeasurementsSubject subject)
{
    auto* panel = new MeasurementsPanel(
        [&history](std::int64_t fromMs, std::int64_t toMs) { return dataOf(history, fromMs, toMs); });
    {
        QSettings settings;
        panel->setSettings(analysis::loadMeasurementSettings(settings));
    }
    auto* dock = new QDockWidget(QObject::tr("Measurements"), &window);
    dock->setObjectName(QStringLiteral("measurementsDock"));
    dock->setWidget(panel);
    window.addDockWidget(Qt::RightDockWidgetArea, dock);

    panel->setTimeOrigin([&history] { return history.firstMs(); });
    QObject::connect(window.plotArea(), &TrendPlotArea::rangeSelected, panel,
                     [panel](std::int64_t fromMs, std::int64_t toMs) {
                         panel->setSelectedRange({{fromMs, toMs}});
                     });
    QObject::connect(&window, &TrendsWindow::selectionCleared, panel, [panel] { panel->setSelectedRange(std::nullopt); });
    QObject::connect(panel, &MeasurementsPanel::reportRequested, panel,
                     [panel, subject] { askReport(*panel, subject); });
    QAction* report = window.addFileAction(QObject::tr("Save &Report\u2026"));
    report->setObjectName(QStringLiteral("trendsSaveReport"));
    QObject::connect(report, &QAction::triggered, panel, &MeasurementsPanel::reportRequested);
    // The references and tolerances used are kept for the next time.
    QObject::connect(panel, &MeasurementsPanel::measured, panel, [panel] {
        QSettings settings;
        analysis::saveMeasurementSettings(settings, panel->settings());
    });
    if (!subject.capturePath.isEmpty())
        keepBesideCapture(*panel, window, subject.capturePath);
    return panel;
}
