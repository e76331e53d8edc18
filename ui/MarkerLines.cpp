/*
 * A QCustomPlot layerable that draws one-pixel vertical lines at given x keys across each
 * registered axis rect. The keys are shared by all the rects, and each rect maps them to pixels
 * through its own bottom axis.
 */
#include "ui/MarkerLines.h"

#include <algorithm>
#include <cmath>

MarkerLines::MarkerLines(QCustomPlot* plot, const QString& layer, const QColor& colour)
    : QCPLayerable(plot, layer)
    , colour_(colour)
{
}

void MarkerLines::setRects(std::vector<QCPAxisRect*> rects)
{
    // The rects are held as QPointers, so one that has been deleted turns null and draw skips it.
    rects_.assign(rects.begin(), rects.end());
}

void MarkerLines::setKeys(std::vector<double> keys)
{
    // The keys must be sorted in ascending order, because columnsIn uses binary searches on them.
    keys_ = std::move(keys);
}

std::vector<int> MarkerLines::columnsIn(const QCPAxisRect* rect) const
{
    std::vector<int> columns;
    if (!rect)
        return columns;
    const QCPAxis* axis = rect->axis(QCPAxis::atBottom);
    const QCPRange shown = axis->range();
    // Only the keys the axis shows: the rest are not looked at.
    const auto first = std::lower_bound(keys_.begin(), keys_.end(), shown.lower);
    const auto end = std::upper_bound(first, keys_.end(), shown.upper);
    // Keys that round to the same pixel column as the previous one are drawn only once. For
    // example, keys mapping to 100.4 and 99.6 both round to 100.
    int last = std::numeric_limits<int>::min();
    for (auto it = first; it != end; ++it) {
        const int x = int(std::lround(axis->coordToPixel(*it)));
        // Columns outside the rect's left and right edges are dropped, so a line never spills into
        // the neighbouring plot.
        if (x == last || x < rect->left() || x > rect->right())
            continue;
        columns.push_back(x);
        last = x;
    }
    return columns;
}

// With antialiasing off, each one-pixel line covers one whole pixel column instead of being
// blurred over two.
void MarkerLines::applyDefaultAntialiasingHint(QCPPainter* painter) const
{
    painter->setAntialiasing(false);
}

void MarkerLines::draw(QCPPainter* painter)
{
    painter->setPen(QPen(colour_, 1));
    for (const QPointer<QCPAxisRect>& rect : rects_) {
        if (!rect)
            continue;
        for (const int x : columnsIn(rect))
            painter->drawLine(QLineF(x, rect->top(), x, rect->bottom()));
    }
}
