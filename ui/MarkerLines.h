#pragma once
// The markers' lines across the trend plots, as one layerable rather than
// an item per line: a review may hold a hundred thousand markers, and an
// item each (created, laid out and removed at every redraw) made every zoom
// and pan slow. It is told the times of the markers in view, one per pixel
// column at most, and paints them when the plots paint, only those inside
// the axis range each plot shows.

#include <qcustomplot.h>

#include <vector>

class MarkerLines : public QCPLayerable {
    Q_OBJECT
public:
    MarkerLines(QCustomPlot* plot, const QString& layer, const QColor& colour);

    // The plots the lines cross.
    void setRects(std::vector<QCPAxisRect*> rects);
    // The markers' keys (time axis coordinates), in ascending order.
    void setKeys(std::vector<double> keys);
    // The pixel columns of a plot in which a line is drawn.
    std::vector<int> columnsIn(const QCPAxisRect* rect) const;

protected:
    void applyDefaultAntialiasingHint(QCPPainter* painter) const override;
    void draw(QCPPainter* painter) override;

private:
    QColor colour_;
    std::vector<QPointer<QCPAxisRect>> rects_;
    std::vector<double> keys_;
};
