#pragma once
// The sweeping CO2 chart. Each sample is drawn one column right of the last:
// the bar just ahead is wiped, the grid dots of the new column come back, then
// the orange fill and the black segment from the previous sample. At the
// right edge the sweep starts again at the left, over the old curve.
//
// The drawing persists in a backing image; painting only copies the damaged
// part of it to the screen. No samples are stored.
//
// Chart units: one x unit is 12 twips, one y unit 32.55 twips, origin at the
// top left of the client region. W and H are the client region in these
// units, read afresh whenever they are used.

#include <QFrame>
#include <QImage>

#include <cstdint>

class WaveformChart : public QFrame {
    Q_OBJECT
public:
    static constexpr double kTwipsPerUnitX = 12.0;
    static constexpr double kTwipsPerUnitY = 32.55;
    // A value v is drawn at y = kBaseline - v.
    static constexpr int kBaseline = 80;

    explicit WaveformChart(QWidget* parent = nullptr);

    void DrawGrid();
    void PlotSample(int v);
    // Back to before the first drawing: an empty background, the sweep at
    // column 0. DrawGrid draws the grid again.
    void reset();

    double W() const;
    double H() const;
    std::int16_t SweepX() const { return sweepX_; }
    std::int16_t LastY() const { return lastY_; }

    // The drawing in device pixels, and where a chart point lands in it.
    const QImage& image() const { return image_; }
    int deviceX(double x) const;
    int deviceY(double y) const;

    QColor backgroundColour() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void ensureImage();
    void drawGridColumn(int x, bool everyFourth, bool everySecond);
    qreal deviceScale() const;

    QImage image_;
    std::int16_t sweepX_ = 0;
    std::int16_t lastY_ = 0;
};
