#pragma once
// The Measurements panel in a Trends window: docked at the window's right,
// with File > Save Report… asking the panel for its report.

#include <QString>

class MeasurementsPanel;
class TrendsWindow;

void dockMeasurementsPanel(TrendsWindow& window, MeasurementsPanel& panel);

// A report that could not be written, and why, told over the panel.
void showReportNotSaved(MeasurementsPanel& panel, const QString& why);
