#pragma once
// The program's logo and icon, drawn in code: a small capnogram trace.

#include <QIcon>
#include <QPixmap>

class QPainter;

// The logo shown on the main window, drawn for 220 x 50 and scaled to `size`.
QPixmap logoPixmap(const QSize& size, qreal devicePixelRatio = 1.0);

// The program's icon painted into a `size` x `size` square at the painter's
// origin. programIcon() is made of it, and so are the icon files installed
// for the desktop (tools/icon_export).
void paintProgramIcon(QPainter& painter, int size);

QIcon programIcon();
