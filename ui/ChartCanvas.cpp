/*
 * Implements the canvas's clipped drawing. point checks each pixel, bar clamps its rectangle once
 * and fills whole rows, and line steps with Bresenham through point.
 */
#include "ui/ChartCanvas.h"

#include <algorithm>
#include <cstdlib>

void ChartCanvas::point(int x, int y, QRgb colour)
{
    if (inside(x, y))
        row(y)[x] = colour;
}

void ChartCanvas::bar(int x, int width, int y0, int y1, QRgb colour)
{
    if (y0 > y1)
        std::swap(y0, y1);
    const int left = std::max(x, 0);
    // right is exclusive. For example, x = -2, width = 5 on a 100-pixel-wide image fills columns 0
    // to 2.
    const int right = std::min(x + width, width_);
    const int top = std::max(y0, 0);
    // bottom is inclusive, so it is clamped to height_ - 1.
    const int bottom = std::min(y1, height_ - 1);
    for (int y = top; y <= bottom; ++y) {
        QRgb* pixels = row(y);
        for (int col = left; col < right; ++col)
            pixels[col] = colour;
    }
}

void ChartCanvas::line(int x0, int y0, int x1, int y1, QRgb colour)
{
    if (x0 == x1) {
        // A vertical line is drawn as a one-wide bar, which clips once instead of per pixel.
        bar(x0, 1, y0, y1, colour);
        return;
    }
    // Bresenham; the chart's segments span one or two columns, so clipping
    // pixel by pixel is cheap enough.
    const int dx = std::abs(x1 - x0);
    // dy is kept negative so err = dx + dy. For (0,0) to (2,1): dx = 2, dy = -1, err = 1, and the
    // pixels drawn are (0,0), (1,1) and (2,1).
    const int dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1;
    const int sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        point(x0, y0, colour);
        if (x0 == x1 && y0 == y1)
            return;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}
