#pragma once
// The program's logo and icon, drawn in code: a small capnogram trace.

#include <QIcon>
#include <QPixmap>

// The logo shown on the main window, drawn for 220 x 50 and scaled to `size`.
QPixmap logoPixmap(const QSize& size, qreal devicePixelRatio = 1.0);
QIcon programIcon();
