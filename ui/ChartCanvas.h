#pragma once
// The few drawing operations the waveform chart needs, straight into a
// 32-bit image: single pixels, vertical bars and one-pixel lines, all clipped
// to the image. Cheap and exact, so a sample costs a handful of pixel writes.

#include <QColor>
#include <QImage>

class ChartCanvas {
public:
    // `image` is 32 bits a pixel and must not be resized while the canvas is used.
    explicit ChartCanvas(QImage& image)
        : pixels_(reinterpret_cast<QRgb*>(image.bits()))
        , stride_(image.bytesPerLine() / static_cast<qsizetype>(sizeof(QRgb)))
        , width_(image.width())
        , height_(image.height())
    {
        Q_ASSERT(image.depth() == 32);
    }

    void point(int x, int y, QRgb colour);
    // Columns x .. x+width-1, rows y0 .. y1 (either order), clipped.
    void bar(int x, int width, int y0, int y1, QRgb colour);
    // A line one pixel wide from (x0, y0) to (x1, y1), both ends included.
    void line(int x0, int y0, int x1, int y1, QRgb colour);

private:
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
    // Row y of the pixels, found once per image instead of per pixel: asking
    // the image for a scan line checks whether it is shared every time.
    QRgb* row(int y) const { return pixels_ + y * stride_; }

    QRgb* pixels_;
    qsizetype stride_;
    int width_;
    int height_;
};
