#pragma once
// The few drawing operations the waveform chart needs, straight into a
// 32-bit image: single pixels, vertical bars and one-pixel lines, all clipped
// to the image. Cheap and exact, so a sample costs a handful of pixel writes.

#include <QColor>
#include <QImage>

class ChartCanvas {
public:
    explicit ChartCanvas(QImage& image)
        : image_(image)
    {
    }

    void point(int x, int y, QRgb colour);
    // Columns x .. x+width-1, rows y0 .. y1 (either order), clipped.
    void bar(int x, int width, int y0, int y1, QRgb colour);
    // A line one pixel wide from (x0, y0) to (x1, y1), both ends included.
    void line(int x0, int y0, int x1, int y1, QRgb colour);

private:
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < image_.width() && y < image_.height(); }
    QImage& image_;
};
