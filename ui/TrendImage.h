#pragma once
// The trends as an image of what is shown (plots, axes, units, markers),
// with a title line naming the time range: PNG, SVG or PDF by the file's
// extension.

#include <QSize>
#include <QString>

class QCustomPlot;

// Writes the image at `size` (the plots' own where empty, at least
// 640 x 480); returns why it could not, or an empty text.
QString saveTrendImage(QCustomPlot& plot, const QString& path, const QString& title, QSize size = {});
