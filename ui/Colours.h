#pragma once

#include <QColor>

namespace colours {
inline const QColor black(0, 0, 0);
inline const QColor white(255, 255, 255);
inline const QColor grey(128, 128, 128);
inline const QColor darkGrey(64, 64, 64);
inline const QColor orange(255, 128, 0);
inline const QColor purple(192, 0, 192);
inline const QColor blue(0, 0, 192);
inline const QColor darkBlue(0, 0, 128);
inline const QColor red(255, 0, 0);
} // namespace colours

// The desktop scheme's roles map onto the palette: window background is
// QPalette::Base, window text QPalette::WindowText, 3-D face QPalette::Button
// and application workspace QPalette::Dark.
