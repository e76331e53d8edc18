/*
 * Keeps a sweeping chart drawn in a backing image sized in device pixels and copies only the
 * damaged part of it to the screen. ensureImage must run before any drawing so the image matches
 * the contents rect and screen scale, and DrawGrid, reset and PlotSample each call it first. Chart
 * units reach device pixels through deviceX and deviceY, via twips and the image's pixel ratio.
 * PlotSample hands RepaintPacer the rectangle it touched, and paintEvent reports to the pacer
 * before copying.
 */
#include "ui/WaveformChart.h"

#include "ui/ChartCanvas.h"
#include "ui/Colours.h"
#include "ui/RepaintPacer.h"
#include "ui/Twips.h"

#include <QPaintEvent>
#include <QPainter>

#include <cmath>

namespace {

int roundHalfEven(double v)
{
    return static_cast<int>(std::nearbyint(v)); // default rounding mode: to even
}

} // namespace

WaveformChart::WaveformChart(QWidget* parent)
    : QFrame(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(2);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(false);
    // paintEvent fills the contents from the image, so Qt need not clear the widget before each
    // paint.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
}

qreal WaveformChart::deviceScale() const
{
    // The drawing is made for the screen's scale (see ensureImage); asking
    // the screen for every point would cost more than the drawing itself.
    return image_.isNull() ? devicePixelRatioF() : image_.devicePixelRatio();
}

double WaveformChart::W() const
{
    // Example: a contents width of 400 pixels is 400 * 15 / 12 = 500 units.
    return contentsRect().width() * kTwipsPerPixel / kTwipsPerUnitX;
}

double WaveformChart::H() const
{
    // Example: a height of 217 pixels is 217 * 15 / 32.55 = 100 units.
    return contentsRect().height() * kTwipsPerPixel / kTwipsPerUnitY;
}

int WaveformChart::deviceX(double x) const
{
    // Adding 0.5 before the floor rounds half up. Example: x = 10 at scale 2 gives 10 * 12 / 15 *
    // 2 = 16.
    return static_cast<int>(std::floor(x * kTwipsPerUnitX / kTwipsPerPixel * deviceScale() + 0.5));
}

int WaveformChart::deviceY(double y) const
{
    return static_cast<int>(std::floor(y * kTwipsPerUnitY / kTwipsPerPixel * deviceScale() + 0.5));
}

QColor WaveformChart::backgroundColour() const
{
    return palette().color(QPalette::Base);
}

void WaveformChart::ensureImage()
{
    const qreal scale = devicePixelRatioF();
    const QSize size = (QSizeF(contentsRect().size()) * scale).toSize();
    // With size and scale unchanged the existing drawing is kept as it is.
    if (image_.size() == size && image_.devicePixelRatio() == scale)
        return;
    QImage fresh(size, QImage::Format_RGB32);
    fresh.fill(backgroundColour());
    if (!image_.isNull()) {
        // A new screen scale: keep what was drawn rather than lose it.
        QPainter p(&fresh);
        // The old drawing is stretched to the new size, so a plain resize also scales it.
        p.drawImage(QRect(QPoint(0, 0), size), image_);
    }
    // Set only after the copy, so the painter above works in raw device pixels.
    fresh.setDevicePixelRatio(scale);
    image_ = std::move(fresh);
}

void WaveformChart::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    ensureImage();
}

void WaveformChart::drawGridColumn(int x, bool everyFourth, bool everySecond)
{
    ChartCanvas canvas(image_);
    const QRgb grey = colours::grey.rgb();
    const double h = H();
    const int dx = deviceX(x);
    if (everyFourth) {
        for (int row : {20, 40, 60})
            canvas.point(dx, deviceY(h - row), grey);
    }
    if (everySecond) {
        for (int row : {10, 30, 50, 70})
            canvas.point(dx, deviceY(h - row), grey);
    }
}

void WaveformChart::DrawGrid()
{
    ensureImage();
    // Half-even rounding: a W of 40.5 gives 40, and 41.5 gives 42.
    const int end = roundHalfEven(W());
    for (std::int16_t gridX = 0; gridX <= end; gridX = static_cast<std::int16_t>(gridX + 4))
        drawGridColumn(gridX, true, false);
    for (std::int16_t gridX = 0; gridX <= end; gridX = static_cast<std::int16_t>(gridX + 2))
        drawGridColumn(gridX, false, true);
    update(contentsRect());
}

void WaveformChart::reset()
{
    ensureImage();
    image_.fill(backgroundColour());
    sweepX_ = 0;
    lastY_ = 0;
    update(contentsRect());
}

void WaveformChart::PlotSample(int v)
{
    ensureImage();
    // The sweep climbs to the first integer not below W, then wraps. With W = 500 the columns run
    // 0 to 500.
    if (W() > sweepX_)
        ++sweepX_;
    else
        sweepX_ = 0;
    const int x = sweepX_;
    // Example: v = 30 lands at y = 50 units from the top.
    const int y = kBaseline - v;

    ChartCanvas canvas(image_);
    // The wipe bar, two device pixels wide, starts at the column ahead of the
    // cursor and runs right: it may touch this column (redrawn below) but
    // never the previous one.
    const int ahead = deviceX(x + 1);
    canvas.bar(ahead, 2, 0, image_.height() - 1, backgroundColour().rgb());

    drawGridColumn(x, x % 4 == 0, x % 2 == 0);

    const int dx = deviceX(x);
    // Columns 0 and 1 get no fill or segment, so no line is drawn back across the chart after a
    // wrap.
    if (x > 1) {
        canvas.line(dx, deviceY(kBaseline), dx, deviceY(y), colours::orange.rgb());
        canvas.line(deviceX(x - 1), deviceY(lastY_), dx, deviceY(y), colours::black.rgb());
    }
    lastY_ = static_cast<std::int16_t>(y);

    // Repaint just the columns this sample touched, in logical pixels, with
    // the next frame.
    const qreal scale = deviceScale();
    // The repaint spans from the previous column to the end of the wipe bar, widened by one
    // logical pixel each side. At scale 2 and x = 10: left = 7 - 1 = 6, ahead = 18, right = 10 + 1
    // = 11.
    const int left = static_cast<int>(std::floor(deviceX(x - 1) / scale)) - 1;
    const int right = static_cast<int>(std::ceil((ahead + 2) / scale)) + 1;
    const QRect area = contentsRect();
    RepaintPacer::instance().request(
        this, QRect(area.left() + left, area.top(), right - left + 1, area.height()).intersected(area));
}

void WaveformChart::paintEvent(QPaintEvent* event)
{
    RepaintPacer::instance().painting();
    QPainter p(this);
    const QRect area = contentsRect();
    const QRect dirty = event->rect().intersected(area);
    if (!dirty.isEmpty() && !image_.isNull()) {
        const qreal scale = image_.devicePixelRatio();
        const QRect local = dirty.translated(-area.topLeft());
        // The logical dirty rectangle is scaled into device pixels to pick the matching part of
        // the image.
        const QRectF source(local.x() * scale, local.y() * scale, local.width() * scale, local.height() * scale);
        p.drawImage(QRectF(dirty), image_, source);
    }
    p.end();
    // The frame is drawn again only when the event reaches beyond the contents rect.
    if (!area.contains(event->rect()))
        QFrame::paintEvent(event); // the sunken border
}
