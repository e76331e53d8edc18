/*
 * Docks a Measurements panel at a Trends window's right and adds a Save Report action through the
 * window's addFileAction that only re-emits the panel's reportRequested; a report that failed is
 * told in a warning box over the panel.
 */
#include "ui/MeasurementsDock.h"

#include "ui/MeasurementsPanel.h"
#include "ui/TrendsWindow.h"

#include <QAction>
#include <QDockWidget>
#include <QMessageBox>

void dockMeasurementsPanel(TrendsWindow& window, MeasurementsPanel& panel)
{
    auto* dock = new QDockWidget(QObject::tr("Measurements"), &window);
    // QMainWindow's saveState and restoreState tell docks apart by this name.
    dock->setObjectName(QStringLiteral("measurementsDock"));
    dock->setWidget(&panel);
    window.addDockWidget(Qt::RightDockWidgetArea, dock);

    QAction* report = window.addFileAction(QObject::tr("Save &Report\u2026"));
    report->setObjectName(QStringLiteral("trendsSaveReport"));
    QObject::connect(report, &QAction::triggered, &panel, &MeasurementsPanel::reportRequested);
}

void showReportNotSaved(MeasurementsPanel& panel, const QString& why)
{
    QMessageBox::warning(&panel, QObject::tr("Save Report"), why);
}
