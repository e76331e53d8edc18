#include "ui/TrendPlotArea.h"

#include "analysis/TrendReadouts.h"
#include "ui/TrendPlots.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace {

// Values further apart than this are not joined by a line.
constexpr std::int64_t kReadoutGapMs = 10'000;
constexpr std::int64_t kWaveformGapMs = 1'000;
constexpr double kWheelStep = 0.8; // one notch in: the view 80 % as wide

QColor readoutColour(Readout r)
{
    switch (r) {
    case Readout::Etco2: return QColor(0, 0, 192);
    case Readout::Inco2: return QColor(0, 140, 0);
    case Readout::Respiration: return QColor(192, 0, 192);
    case Readout::Fio2: return QColor(0, 128, 128);
    case Readout::Flowrate: return QColor(64, 64, 64);
    case Readout::Temperature: return QColor(200, 0, 0);
    case Readout::Pressure: return QColor(0, 0, 128);
    default: break;
    }
    return Qt::black;
}

QString text(std::string_view s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

} // namespace

TrendPlotArea::TrendPlotArea(const ReadingHistory& history, QWidget* parent)
    : QCustomPlot(parent)
    , history_(history)
    , shown_(trendPlotDefs().size(), true)
    , ticker_(new QCPAxisTickerTime)
{
    setObjectName(QStringLiteral("trendPlots"));
    setMouseTracking(true);
    setNoAntialiasingOnDrag(true);
    setPlottingHint(QCP::phFastPolylines, true);
    setAntialiasedElements(QCP::aeNone);
    ticker_->setTimeFormat(QStringLiteral("%h:%m:%s"));
    addLayer(QStringLiteral("events"), layer(QStringLiteral("main")), QCustomPlot::limAbove);
    eventLayer_ = layer(QStringLiteral("events"));
    addLayer(QStringLiteral("cursor"), layer(QStringLiteral("overlay")), QCustomPlot::limBelow);
    cursorLayer_ = layer(QStringLiteral("cursor"));
    // Labels above the events' ticks and marker lines, so that no line runs
    // through a label.
    addLayer(QStringLiteral("labels"), eventLayer_, QCustomPlot::limAbove);
    labelLayer_ = layer(QStringLiteral("labels"));
    cursorLayer_->setMode(QCPLayer::lmBuffered);
    rebuild();
}

void TrendPlotArea::setShownPlots(const std::vector<bool>& shown, bool waveform)
{
    if (shown == shown_ && waveform == waveform_)
        return;
    shown_ = shown;
    shown_.resize(trendPlotDefs().size(), false);
    waveform_ = waveform;
    rebuild();
    draw(range_);
}

std::vector<QCPAxisRect*> TrendPlotArea::plotRects() const
{
    std::vector<QCPAxisRect*> rects;
    for (const Plot& p : plots_)
        rects.push_back(p.rect);
    return rects;
}

void TrendPlotArea::rebuild()
{
    clearItems();
    clearGraphs();
    plotLayout()->clear();
    plots_.clear();
    delete margins_;
    margins_ = new QCPMarginGroup(this);

    // The strip of events: no axes of its own to show, rows 0 (Error),
    // 1 (Status) and 2 (markers).
    events_ = new QCPAxisRect(this, true);
    events_->setObjectName(QStringLiteral("events"));
    events_->setMinimumSize(0, 54);
    events_->setMaximumSize(QWIDGETSIZE_MAX, 54);
    events_->axis(QCPAxis::atBottom)->setVisible(false);
    events_->axis(QCPAxis::atLeft)->setTicks(false);
    events_->axis(QCPAxis::atLeft)->setTickLabels(false);
    events_->axis(QCPAxis::atLeft)->grid()->setVisible(false);
    events_->axis(QCPAxis::atLeft)->setLabel(tr("Events"));
    events_->axis(QCPAxis::atLeft)->setBasePen(Qt::NoPen);
    events_->axis(QCPAxis::atLeft)->setRange(-0.5, 2.5);
    events_->setMarginGroup(QCP::msLeft | QCP::msRight, margins_);
    events_->setAutoMargins(QCP::msLeft | QCP::msRight);
    events_->setMargins(QMargins(0, 4, 0, 0));
    plotLayout()->addElement(0, 0, events_);

    const auto& defs = trendPlotDefs();
    for (std::size_t i = 0; i < defs.size(); ++i) {
        if (!shown_[i])
            continue;
        const TrendPlotDef& def = defs[i];
        Plot plot;
        plot.rect = new QCPAxisRect(this, true);
        plot.rect->setObjectName(text(def.key));
        plot.rect->setMarginGroup(QCP::msLeft | QCP::msRight, margins_);
        plot.rect->setAutoMargins(QCP::msLeft | QCP::msRight);
        plot.rect->setMargins(QMargins(0, 6, 0, 0));
        QCPAxis* x = plot.rect->axis(QCPAxis::atBottom);
        QCPAxis* y = plot.rect->axis(QCPAxis::atLeft);
        x->setTicker(ticker_);
        x->setTickLabels(false);
        // The unit on the axis; the title inside the plot, where a short
        // plot still has room for it.
        y->setLabel(def.unit.empty() ? QString() : text(def.unit));
        auto* title = new QCPItemText(this);
        title->setLayer(labelLayer_);
        title->setClipAxisRect(plot.rect);
        title->position->setAxisRect(plot.rect);
        title->position->setType(QCPItemPosition::ptAxisRectRatio);
        title->position->setCoords(0.004, 0.03);
        title->setPositionAlignment(Qt::AlignLeft | Qt::AlignTop);
        title->setBrush(QColor(255, 255, 255));
        title->setPadding(QMargins(3, 1, 3, 1));
        QString caption = text(def.title);
        if (i == 0 && waveform_)
            caption += tr(", waveform");
        title->setText(def.unit.empty() ? caption : caption + QStringLiteral(" [%1]").arg(text(def.unit)));
        plot.title = title;
        y->ticker()->setTickCount(4);
        y->setNumberFormat(QStringLiteral("g"));
        y->setNumberPrecision(5);
        plotLayout()->addElement(plotLayout()->rowCount(), 0, plot.rect);
        if (i == 0) {
            plot.wave = addGraph(x, y);
            plot.wave->setName(tr("Waveform"));
            plot.wave->setPen(QPen(QColor(255, 128, 0), 1));
            plot.wave->setVisible(waveform_);
            plot.wave->setAdaptiveSampling(false);
        }
        for (Readout r : def.readouts) {
            QCPGraph* g = addGraph(x, y);
            g->setName(text(trendReadout(r)->title));
            g->setPen(QPen(readoutColour(r), 1.5));
            g->setAdaptiveSampling(false);
            plot.graphs.emplace_back(r, g);
        }
        plot.cursor = new QCPItemStraightLine(this);
        plot.cursor->setLayer(cursorLayer_);
        plot.cursor->setClipAxisRect(plot.rect);
        plot.cursor->setPen(QPen(QColor(90, 90, 90), 1, Qt::DashLine));
        for (QCPItemPosition* p : {plot.cursor->point1, plot.cursor->point2}) {
            p->setAxes(x, y);
            p->setAxisRect(plot.rect);
            p->setTypeX(QCPItemPosition::ptPlotCoords);
            p->setTypeY(QCPItemPosition::ptAxisRectRatio);
        }
        plot.cursor->point1->setCoords(0, 0);
        plot.cursor->point2->setCoords(0, 1);
        plot.cursor->setVisible(false);
        plot.selection = new QCPItemRect(this);
        plot.selection->setLayer(cursorLayer_);
        plot.selection->setClipAxisRect(plot.rect);
        plot.selection->setPen(QPen(QColor(0, 90, 200, 160)));
        plot.selection->setBrush(QColor(0, 120, 255, 40));
        for (QCPItemPosition* p : {plot.selection->topLeft, plot.selection->bottomRight}) {
            p->setAxes(x, y);
            p->setAxisRect(plot.rect);
            p->setTypeX(QCPItemPosition::ptPlotCoords);
            p->setTypeY(QCPItemPosition::ptAxisRectRatio);
        }
        plot.selection->setVisible(false);
        plots_.push_back(plot);
    }
    if (!plots_.empty()) {
        QCPAxis* bottom = plots_.back().rect->axis(QCPAxis::atBottom);
        bottom->setTickLabels(true);
        // Room below the last plot for the time axis' labels.
        plots_.back().rect->setAutoMargins(QCP::msLeft | QCP::msRight | QCP::msBottom);
        bottom->setLabel(tr("Time since the first reading [h:mm:ss]"));
    }
    showSelection(selection_);
}

double TrendPlotArea::keyOf(std::int64_t timeMs) const
{
    return double(history_.offsetOf(timeMs)) / 1000.0;
}

std::int64_t TrendPlotArea::timeAt(double x) const
{
    const QCPAxisRect* rect = plots_.empty() ? events_ : plots_.front().rect;
    const double key = rect->axis(QCPAxis::atBottom)->pixelToCoord(x);
    return history_.firstMs() + std::llround(key * 1000.0);
}

double TrendPlotArea::pixelAt(std::int64_t timeMs) const
{
    const QCPAxisRect* rect = plots_.empty() ? events_ : plots_.front().rect;
    return rect->axis(QCPAxis::atBottom)->coordToPixel(keyOf(timeMs));
}

double TrendPlotArea::titleShare(const Plot& plot)
{
    const int height = plot.rect->height();
    if (!plot.title || height <= 0)
        return 0;
    const QMargins padding = plot.title->padding();
    const double titleBottom = plot.title->position->coords().y() * height + QFontMetrics(plot.title->font()).height()
        + padding.top() + padding.bottom() + 4;
    return std::clamp(titleBottom / height, 0.0, 0.6);
}

void TrendPlotArea::resizeEvent(QResizeEvent* event)
{
    QCustomPlot::resizeEvent(event);
    // The envelope has a column per pixel and the titles take a share of the
    // height: both follow the new size at once, not at the next zoom.
    updateLayout();
    draw(range_);
}

int TrendPlotArea::columns() const
{
    const QCPAxisRect* rect = plots_.empty() ? events_ : plots_.front().rect;
    return std::max(rect->width(), 100);
}

void TrendPlotArea::setGraph(QCPGraph* graph, double& lo, double& hi)
{
    // A column per pixel is drawn fastest with a one-pixel pen; a few
    // values look better with a wider one.
    QPen pen = graph->pen();
    pen.setWidthF(points_.envelope ? 1.0 : (graph == plots_.front().wave ? 1.0 : 1.5));
    graph->setPen(pen);
    graph->setAntialiased(!points_.envelope);
    data_.resize(qsizetype(points_.keys.size()));
    for (std::size_t i = 0; i < points_.keys.size(); ++i) {
        data_[qsizetype(i)] = QCPGraphData(points_.keys[i], points_.values[i]);
        if (!std::isnan(points_.values[i])) {
            lo = std::min(lo, points_.values[i]);
            hi = std::max(hi, points_.values[i]);
        }
    }
    graph->data()->set(data_, true);
    pointsDrawn_ += points_.keys.size();
}

void TrendPlotArea::draw(TimeRange range)
{
    range_ = range;
    pointsDrawn_ = 0;
    const double from = keyOf(range.fromMs);
    const double to = keyOf(range.toMs);
    const std::int64_t offsetFrom = history_.offsetOf(range.fromMs);
    const std::int64_t offsetTo = history_.offsetOf(range.toMs);
    const int cols = columns();
    // Sub-second views need the milliseconds on the axis.
    ticker_->setTimeFormat(range.width() < 20'000 ? QStringLiteral("%h:%m:%s.%z") : QStringLiteral("%h:%m:%s"));
    events_->axis(QCPAxis::atBottom)->setRange(from, to);
    for (Plot& plot : plots_) {
        plot.rect->axis(QCPAxis::atBottom)->setRange(from, to);
        double lo = std::numeric_limits<double>::infinity();
        double hi = -lo;
        if (plot.wave) {
            plot.wave->setVisible(waveform_);
            if (waveform_) {
                plotPoints(history_.waveformSeries(), offsetFrom, offsetTo, cols, 0.1, kWaveformGapMs, points_);
                setGraph(plot.wave, lo, hi);
            } else {
                plot.wave->data()->clear();
            }
        }
        for (auto& [readout, graph] : plot.graphs) {
            plotPoints(history_.values(readout), offsetFrom, offsetTo, cols, readoutScaled(readout, 1.0), kReadoutGapMs,
                       points_);
            setGraph(graph, lo, hi);
        }
        QCPAxis* y = plot.rect->axis(QCPAxis::atLeft);
        if (lo > hi) {
            y->setRange(0, 1);
        } else {
            const double pad = std::max((hi - lo) * 0.08, std::max(std::abs(hi), 1.0) * 0.01);
            const double bottom = lo - pad;
            // Room above the highest value for the title, so it never hides data.
            const double share = titleShare(plot);
            y->setRange(bottom, hi + std::max(pad, (hi - bottom) * share / (1 - share)));
        }
    }
    drawEvents(range);
    showSelection(selection_);
    replot();
}

void TrendPlotArea::drawEvents(TimeRange range)
{
    // The labelled events of the last view go; those of this one come.
    for (int i = itemCount() - 1; i >= 0; --i) {
        if (item(i)->layer() == eventLayer_ || (item(i)->layer() == labelLayer_ && item(i)->clipAxisRect() == events_))
            removeItem(i);
    }
    const QFontMetrics metrics(font());
    std::array<double, 3> rowEnd{};
    rowEnd.fill(-std::numeric_limits<double>::infinity());
    int labels = 0;
    QCPAxis* ex = events_->axis(QCPAxis::atBottom);
    QCPAxis* ey = events_->axis(QCPAxis::atLeft);

    // A tick and, where it does not run into the one before, a label.
    const auto label = [&](std::int64_t t, int row, const QString& caption, const QColor& colour) {
        if (labels >= kMaxLabels)
            return;
        auto* tick = new QCPItemLine(this);
        tick->setLayer(eventLayer_);
        tick->setClipAxisRect(events_);
        tick->setPen(QPen(colour, 1));
        for (QCPItemPosition* p : {tick->start, tick->end}) {
            p->setAxes(ex, ey);
            p->setAxisRect(events_);
        }
        tick->start->setCoords(keyOf(t), row - 0.45);
        tick->end->setCoords(keyOf(t), row + 0.45);
        ++labels;
        const double x = ex->coordToPixel(keyOf(t));
        const std::size_t r = std::size_t(row);
        if (x < rowEnd[r] + 6 || caption.isEmpty())
            return;
        auto* item = new QCPItemText(this);
        item->setLayer(labelLayer_);
        item->setBrush(QColor(255, 255, 255));
        item->setClipAxisRect(events_);
        item->position->setAxes(ex, ey);
        item->position->setAxisRect(events_);
        item->position->setCoords(keyOf(t), row);
        item->setPositionAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        item->setPadding(QMargins(3, 0, 0, 0));
        item->setColor(colour);
        item->setText(caption);
        rowEnd[r] = x + metrics.horizontalAdvance(caption) + 3;
    };

    const auto& texts = history_.textEvents();
    auto first = std::lower_bound(texts.begin(), texts.end(), range.fromMs,
                                  [](const ReadingHistory::TextEvent& e, std::int64_t t) { return e.timeMs < t; });
    for (auto it = first; it != texts.end() && it->timeMs <= range.toMs; ++it) {
        const bool error = it->readout == Readout::Error;
        // A cleared text is a tick of its own, without a label.
        const QColor colour = it->text.isEmpty() ? QColor(150, 150, 150)
            : error                              ? QColor(200, 0, 0)
                                                 : QColor(60, 60, 60);
        label(it->timeMs, error ? 0 : 1, it->text, colour);
    }

    // Markers are in time order: those of the range only. A line per pixel
    // column is all the plots can show, so markers closer than a pixel share
    // one (a review may hold a hundred thousand of them).
    const auto& markers = history_.markers();
    auto firstMarker = std::lower_bound(markers.begin(), markers.end(), range.fromMs,
                                        [](const ReadingHistory::Marker& m, std::int64_t t) { return m.timeMs < t; });
    // The plots share their time axis: the first one's pixels are every one's.
    QCPAxisRect* columns = plots_.empty() ? events_ : plots_.front().rect;
    QCPAxis* columnAxis = columns->axis(QCPAxis::atBottom);
    std::vector<char> lineInColumn(std::size_t(std::max(1, columns->width())) + 1, 0);
    for (auto it = firstMarker; it != markers.end() && it->timeMs <= range.toMs; ++it) {
        const ReadingHistory::Marker& m = *it;
        label(m.timeMs, 2, m.text.isEmpty() ? tr("marker") : m.text, QColor(0, 70, 220));
        const double column = std::clamp(columnAxis->coordToPixel(keyOf(m.timeMs)) - columns->left(), 0.0,
                                         double(lineInColumn.size() - 1));
        if (std::exchange(lineInColumn[std::size_t(std::lround(column))], char(1)))
            continue;
        // The marker's line across every plot.
        for (Plot& plot : plots_) {
            auto* line = new QCPItemStraightLine(this);
            line->setLayer(eventLayer_);
            line->setClipAxisRect(plot.rect);
            line->setPen(QPen(QColor(0, 70, 220), 1));
            for (QCPItemPosition* p : {line->point1, line->point2}) {
                p->setAxes(plot.rect->axis(QCPAxis::atBottom), plot.rect->axis(QCPAxis::atLeft));
                p->setAxisRect(plot.rect);
                p->setTypeY(QCPItemPosition::ptAxisRectRatio);
            }
            line->point1->setCoords(keyOf(m.timeMs), 0);
            line->point2->setCoords(keyOf(m.timeMs), 1);
        }
    }
}

void TrendPlotArea::showSelection(std::optional<TimeRange> range)
{
    selection_ = range;
    for (Plot& plot : plots_) {
        plot.selection->setVisible(range.has_value());
        if (range) {
            plot.selection->topLeft->setCoords(keyOf(range->fromMs), 0);
            plot.selection->bottomRight->setCoords(keyOf(range->toMs), 1);
        }
    }
    cursorLayer_->replot();
}

bool TrendPlotArea::overPlots(double x) const
{
    const QCPAxisRect* rect = plots_.empty() ? events_ : plots_.front().rect;
    return x >= rect->left() && x <= rect->right();
}

void TrendPlotArea::moveCursor(double x)
{
    const bool show = overPlots(x);
    const double key = plots_.empty() ? 0 : plots_.front().rect->axis(QCPAxis::atBottom)->pixelToCoord(x);
    for (Plot& plot : plots_) {
        plot.cursor->setVisible(show);
        plot.cursor->point1->setCoords(key, 0);
        plot.cursor->point2->setCoords(key, 1);
    }
    cursorLayer_->replot();
    if (show)
        emit cursorMoved(timeAt(x));
    else
        emit cursorLeft();
}

void TrendPlotArea::wheelEvent(QWheelEvent* event)
{
    const double notches = event->angleDelta().y() / 120.0;
    if (notches == 0) {
        event->ignore();
        return;
    }
    emit zoomRequested(std::pow(kWheelStep, notches), timeAt(event->position().x()));
    event->accept();
}

void TrendPlotArea::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !overPlots(event->position().x())) {
        QCustomPlot::mousePressEvent(event);
        return;
    }
    lastX_ = event->position().x();
    if (event->modifiers() & Qt::ShiftModifier) {
        drag_ = Drag::Select;
        selectFrom_ = timeAt(lastX_);
        previousSelection_ = selection_;
        showSelection(TimeRange{selectFrom_, selectFrom_});
    } else {
        drag_ = Drag::Pan;
        setCursor(Qt::ClosedHandCursor);
    }
    event->accept();
}

void TrendPlotArea::mouseMoveEvent(QMouseEvent* event)
{
    const double x = event->position().x();
    if (drag_ == Drag::Pan && x != lastX_) {
        // Dragging right shows what is earlier.
        const std::int64_t delta = timeAt(lastX_) - timeAt(x);
        lastX_ = x;
        emit panRequested(delta);
    } else if (drag_ == Drag::Select) {
        const std::int64_t t = timeAt(x);
        showSelection(TimeRange{std::min(selectFrom_, t), std::max(selectFrom_, t)});
    }
    moveCursor(x);
    event->accept();
}

void TrendPlotArea::mouseReleaseEvent(QMouseEvent* event)
{
    const Drag was = drag_;
    drag_ = Drag::None;
    unsetCursor();
    if (was == Drag::Select) {
        const std::int64_t to = timeAt(event->position().x());
        if (std::abs(pixelAt(to) - pixelAt(selectFrom_)) >= 3)
            emit rangeSelected(std::min(selectFrom_, to), std::max(selectFrom_, to));
        else
            showSelection(previousSelection_); // a click, not a range
    }
    event->accept();
}

void TrendPlotArea::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit fitRequested();
    event->accept();
}

void TrendPlotArea::leaveEvent(QEvent* event)
{
    for (Plot& plot : plots_)
        plot.cursor->setVisible(false);
    cursorLayer_->replot();
    emit cursorLeft();
    QCustomPlot::leaveEvent(event);
}
