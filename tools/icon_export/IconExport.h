#pragma once
// The program's icon as files for the desktop: PNGs at fixed sizes and one
// scalable SVG, painted by the same code as the window's icon
// (paintProgramIcon), so there is one drawing and never a second copy.

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

namespace iconexport {

// The SVG is painted on a square of this many units: the same geometry as the
// largest PNG, scaled freely by whoever draws it.
inline constexpr int kSvgUnits = 256;

// The icon at `size` x `size` pixels on a transparent background.
QImage iconImage(int size);

// The icon as an SVG document.
QByteArray iconSvg();

// Writes the icon into a hicolor icon theme folder `themeDir`:
// NxN/apps/NAME.png for each of `sizes` and scalable/apps/NAME.svg.
// Returns an empty string, or what went wrong.
QString writeIconTheme(const QString& themeDir, const QString& name, const QList<int>& sizes);

} // namespace iconexport
