#include "app/MeasurementsControl.h"

#include "analysis/HistoryInput.h"
#include "app/ReportCommands.h"
#include "ui/MeasurementsPanel.h"
#include "ui/TrendPlotArea.h"
#include "ui/TrendsWindow.h"

#include <talvo/Version.h>

#include <QDockWidget>
#include <QFileDialog>
#include <QMessageBox>
#include <QSettings>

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

void saveReportOf(MeasurementsPanel& panel, const ReadingHistory& history)
{
    const QString path
        = QFileDialog::getSaveFileName(&panel, QObject::tr("Save Report"), QString(), QObject::tr("PDF files (*.pdf)"));
    if (path.isEmpty())
        return;
    ReportContent content;
    content.programVersion = QString::fromLatin1(talvo::kVersion);
    content.captureName = QObject::tr("(this session)");
    content.notes = panel.notes();
    for (const ReadingHistory::Marker& m : history.markers())
        content.markers.push_back({double(m.timeMs) / 1000, m.text});
    content.measurements = panel.log().records();
    content.waveform
        = dataOf(history, MeasurementsPanel::kWholeRun.first, MeasurementsPanel::kWholeRun.second).waveform;
    if (const QString why = saveReport(content, path); !why.isEmpty())
        QMessageBox::warning(&panel, QObject::tr("Save Report"), why);
}

} // namespace

MeasurementsPanel* attachMeasurementsPanel(TrendsWindow& window, const ReadingHistory& history)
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

    QObject::connect(window.plotArea(), &TrendPlotArea::rangeSelected, panel,
                     [panel](std::int64_t fromMs, std::int64_t toMs) {
                         panel->setSelectedRange({{fromMs, toMs}});
                     });
    QObject::connect(panel, &MeasurementsPanel::reportRequested, panel,
                     [panel, &history] { saveReportOf(*panel, history); });
    // The references and tolerances used are kept for the next time.
    QObject::connect(panel, &MeasurementsPanel::measured, panel, [panel] {
        QSettings settings;
        analysis::saveMeasurementSettings(settings, panel->settings());
    });
    return panel;
}
