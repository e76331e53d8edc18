#pragma once
// The window is laid out in twips. At 96 dots per inch one logical pixel is
// 15 twips; Qt's high-dpi scaling maps logical pixels onto larger screens.

#include <QRect>
#include <QtMath>

inline constexpr double kTwipsPerPixel = 15.0;

constexpr int twips(int t)
{
    // Round half up: every twip value of the layout is positive.
    return static_cast<int>(t / kTwipsPerPixel + 0.5);
}

constexpr QRect twipsRect(int x, int y, int w, int h)
{
    return QRect(twips(x), twips(y), twips(x + w) - twips(x), twips(y + h) - twips(y));
}
