/*
 * Draws the trends of a ReadingHistory: an events strip on top, then an axis rect for each shown
 * plot definition, all sharing a time axis counted in seconds since the first reading. rebuild()
 * makes every rect, graph and item anew from shown_ and waveform_. draw(range) then fills the
 * graphs for a time range, fits each y axis, lays out event ticks, labels, marker lines and
 * legends, and replots. Mouse and wheel input never changes the time range here: it emits pan,
 * zoom, fit and range requests. It redraws only what is local, such as the crosshair, the
 * selection, the cursors and y zooms, mostly on the buffered cursor layer.
 */
#include "ui/TrendPlotArea.h"

#include "ui/MarkerLines.h"

#include "analysis/TrendReadouts.h"
#include "ui/TrendPlots.h"

#include <QContextMenuEvent>
#include <QLocale>
#include <QMenu>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace {

// Values further apart than this are not joined by a line.
constexpr std::int64_t kReadoutGapMs = 10'000;
// The same rule for the waveform, whose line breaks where its samples are more than a second
// apart.
constexpr std::int64_t kWaveformGapMs = 1'000;
constexpr double kWheelStep = 0.8; // one notch in: the view 80 % as wide

// One notch over a plot's y axis makes its value span 80 % as wide, about the pointer.
constexpr double kYWheelStep = 0.8;
// A value older than this at the crosshair is not shown as its value.
constexpr std::int64_t kStaleMs = 10'000;
// The least y span of a plot, as a share of its readouts' usual range: a
// flow wavering by 1 ml/min draws as a line, not as a barcode.
constexpr double kLeastSpanShare = 1.0 / 20.0;

const QColor kMarkerColour(0, 70, 220);
const QColor kCursorAColour(200, 0, 90);
const QColor kCursorBColour(0, 130, 160);

QColor colourOf(std::uint32_t rgb)
{
    // Unpacks 0xRRGGBB into its three channels, fully opaque; bits above the lowest 24 are
    // dropped. 0xFF8000 gives 255, 128, 0.
    return QColor(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF));
}

// Ticks on whole numbers only, for readouts that have no fractions.
class WholeTicker : public QCPAxisTicker {
protected:
    double getTickStep(const QCPRange& range) override
    {
        // QCustomPlot's own step is raised to 1 when below one, and to the next whole number
        // otherwise: 0.25 gives 1 and 2.5 gives 3, so no tick falls between two whole values.
        const double step = QCPAxisTicker::getTickStep(range);
        return step < 1 ? 1.0 : std::ceil(step);
    }
};

QString text(std::string_view s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

} // namespace

// Every plot starts shown. The one time ticker is shared by every plot's x axis, so the format set
// in draw reaches them all.
TrendPlotArea::TrendPlotArea(const ReadingHistory& history, QWidget* parent)
    : QCustomPlot(parent)
    , history_(history)
    , shown_(trendPlotDefs().size(), true)
    , ticker_(new QCPAxisTickerTime)
{
    setObjectName(QStringLiteral("trendPlots"));
    // Tracking lets a move without a pressed button reach mouseMoveEvent, which moves the
    // crosshair.
    setMouseTracking(true);
    setNoAntialiasingOnDrag(true);
    setPlottingHint(QCP::phFastPolylines, true);
    setAntialiasedElements(QCP::aeNone);
    ticker_->setTimeFormat(QStringLiteral("%h:%m:%s"));
    // Event ticks and marker lines lie above the graphs, and the cursor layer lies just below the
    // overlay, so cursors and the selection are drawn over the data.
    addLayer(QStringLiteral("events"), layer(QStringLiteral("main")), QCustomPlot::limAbove);
    eventLayer_ = layer(QStringLiteral("events"));
    addLayer(QStringLiteral("cursor"), layer(QStringLiteral("overlay")), QCustomPlot::limBelow);
    cursorLayer_ = layer(QStringLiteral("cursor"));
    // Labels above the events' ticks and marker lines, so that no line runs
    // through a label.
    addLayer(QStringLiteral("labels"), eventLayer_, QCustomPlot::limAbove);
    labelLayer_ = layer(QStringLiteral("labels"));
    markerLines_ = new MarkerLines(this, eventLayer_->name(), kMarkerColour);
    // A buffered layer can be replotted alone, so the crosshair, cursors and selection move
    // without the graphs being drawn again.
    cursorLayer_->setMode(QCPLayer::lmBuffered);
    rebuild();
}

void TrendPlotArea::setShownPlots(const std::vector<bool>& shown, bool waveform)
{
    // An unchanged choice returns before rebuild, which would throw away every graph and item.
    if (shown == shown_ && waveform == waveform_)
        return;
    shown_ = shown;
    // Padded or cut to one entry per plot definition; any plots added by padding are hidden.
    shown_.resize(trendPlotDefs().size(), false);
    waveform_ = waveform;
    rebuild();
    // rebuild leaves the new graphs without data; drawing the last range fills them and fits their
    // axes.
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
    // Everything is made anew: items, graphs, layout elements (deleted by the layout's clear) and
    // the margin group. Pointers held in the old plots_ are dead after this.
    clearItems();
    clearGraphs();
    plotLayout()->clear();
    plots_.clear();
    // The old margin group goes only once the rects that used it have been cleared.
    delete margins_;
    margins_ = new QCPMarginGroup(this);

    // The strip of events: no axes of its own to show, rows 0 (Error),
    // 1 (Status) and 2 (markers).
    events_ = new QCPAxisRect(this, true);
    events_->setObjectName(QStringLiteral("events"));
    // Fixed at 54 pixels high, the figure minimumPlotsHeight counts for the strip.
    events_->setMinimumSize(0, 54);
    events_->setMaximumSize(QWIDGETSIZE_MAX, 54);
    events_->axis(QCPAxis::atBottom)->setVisible(false);
    events_->axis(QCPAxis::atLeft)->setTicks(false);
    events_->axis(QCPAxis::atLeft)->setTickLabels(false);
    events_->axis(QCPAxis::atLeft)->grid()->setVisible(false);
    events_->axis(QCPAxis::atLeft)->setLabel(tr("Events"));
    events_->axis(QCPAxis::atLeft)->setBasePen(Qt::NoPen);
    // Half a row of room at each side centres rows 0, 1 and 2 in the strip.
    events_->axis(QCPAxis::atLeft)->setRange(-0.5, 2.5);
    // One margin group for every rect keeps their left and right margins equal, so all time axes
    // line up under the events' strip.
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
        plot.rect->setMinimumSize(0, kMinPlotHeight);
        QCPAxis* x = plot.rect->axis(QCPAxis::atBottom);
        QCPAxis* y = plot.rect->axis(QCPAxis::atLeft);
        // The shared time ticker; its labels show only on the last plot, where they are turned on
        // after the loop.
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
        // Axis-rect ratios put the title just inside the top left, 0.4 % of the width across and 3
        // % of the height down, whatever the plot's size.
        title->position->setCoords(0.004, 0.03);
        title->setPositionAlignment(Qt::AlignLeft | Qt::AlignTop);
        title->setBrush(QColor(255, 255, 255));
        title->setPadding(QMargins(3, 1, 3, 1));
        const QString caption = text(def.title);
        title->setText(def.unit.empty() ? caption : caption + QStringLiteral(" [%1]").arg(text(def.unit)));
        plot.title = title;
        // whole stays true only while every readout of the plot is on the Whole scale.
        plot.whole = true;
        for (Readout r : def.readouts) {
            const ReadoutInfo& info = readoutInfo(r);
            plot.whole = plot.whole && info.scale == ReadoutScale::Whole;
            // The least span is the widest of the readouts' shown ranges times a twentieth: a
            // shown range of 0 to 100 gives 5.
            plot.leastSpan = std::max(plot.leastSpan, (info.shownMax - info.shownMin) * kLeastSpanShare);
        }
        if (plot.whole) {
            // Whole-number ticks are printed with no decimals, so a count reads 3 rather than 3.0.
            y->setTicker(QSharedPointer<QCPAxisTicker>(new WholeTicker));
            y->setNumberFormat(QStringLiteral("f"));
            y->setNumberPrecision(0);
        } else {
            y->setNumberFormat(QStringLiteral("g"));
            y->setNumberPrecision(5);
        }
        y->ticker()->setTickCount(4);
        // Each plot takes the next free row, in the order of the definitions, under the events'
        // strip in row 0.
        plotLayout()->addElement(plotLayout()->rowCount(), 0, plot.rect);
        // The readouts first, wide and a little translucent; the waveform
        // above them, thin, so that its plateaus show through etCO2 and
        // inCO2, which lie on them.
        for (Readout r : def.readouts) {
            QCPGraph* g = addGraph(x, y);
            g->setName(text(trendReadout(r)->title));
            QColor colour = colourOf(trendReadout(r)->colour);
            // Translucent only while the waveform is drawn over them.
            if (def.waveform && waveform_)
                colour.setAlpha(150);
            g->setPen(QPen(colour, 1.5));
            // No adaptive sampling: draw hands each graph points already reduced to pixel columns.
            g->setAdaptiveSampling(false);
            g->setVisible(seriesShown(r));
            plot.graphs.emplace_back(r, g);
        }
        // Only a plot whose definition has a waveform gets this graph. It is added after the
        // readouts so that it is drawn above them.
        if (def.waveform) {
            plot.wave = addGraph(x, y);
            plot.wave->setName(tr("Waveform"));
            plot.wave->setPen(QPen(colourOf(kWaveformInfo.colour), 1));
            plot.wave->setVisible(waveform_);
            plot.wave->setAdaptiveSampling(false);
        }
        // The legend after the title: a coloured entry per series, struck
        // out while hidden; a click shows or hides it.
        const auto legendEntry = [&](const QString& name, const QColor& colour, std::optional<Readout> r) {
            auto* item = new QCPItemText(this);
            item->setLayer(labelLayer_);
            item->setClipAxisRect(plot.rect);
            item->position->setType(QCPItemPosition::ptAbsolute);
            item->setPositionAlignment(Qt::AlignLeft | Qt::AlignTop);
            item->setBrush(QColor(255, 255, 255));
            item->setPadding(QMargins(3, 1, 3, 1));
            item->setText(QStringLiteral("\u25A0 ") + name);
            item->setColor(colour);
            item->setSelectable(false);
            plot.legend.emplace_back(item, r);
        };
        // The waveform's entry comes first and carries no readout; placeLegend and mousePressEvent
        // tell it apart by the empty optional.
        if (plot.wave)
            legendEntry(tr("waveform"), colourOf(kWaveformInfo.colour), std::nullopt);
        for (Readout r : def.readouts)
            legendEntry(text(trendReadout(r)->shortTitle), colourOf(trendReadout(r)->colour), r);

        // A vertical line with x in time keys and y as a share of the rect from 0 to 1, so it
        // spans the plot's full height whatever the y range; hidden until placed.
        const auto verticalLine = [&](QCPLayer* layer, const QPen& pen) {
            auto* line = new QCPItemStraightLine(this);
            line->setLayer(layer);
            line->setClipAxisRect(plot.rect);
            line->setPen(pen);
            for (QCPItemPosition* p : {line->point1, line->point2}) {
                p->setAxes(x, y);
                p->setAxisRect(plot.rect);
                p->setTypeX(QCPItemPosition::ptPlotCoords);
                p->setTypeY(QCPItemPosition::ptAxisRectRatio);
            }
            line->point1->setCoords(0, 0);
            line->point2->setCoords(0, 1);
            line->setVisible(false);
            return line;
        };
        plot.cursor = verticalLine(cursorLayer_, QPen(QColor(90, 90, 90), 1, Qt::DashLine));
        // On the crosshair's layer: the events' layer is cleared at every draw.
        plot.ab[0] = verticalLine(cursorLayer_, QPen(kCursorAColour, 1.5));
        plot.ab[1] = verticalLine(cursorLayer_, QPen(kCursorBColour, 1.5));
        plot.values = new QCPItemText(this);
        plot.values->setLayer(cursorLayer_);
        plot.values->setClipAxisRect(plot.rect);
        plot.values->position->setType(QCPItemPosition::ptAbsolute);
        // Anchored by its bottom corner; showValues picks the side and the position at every move.
        plot.values->setPositionAlignment(Qt::AlignLeft | Qt::AlignBottom);
        plot.values->setBrush(QColor(255, 255, 230, 230));
        plot.values->setPen(QPen(QColor(150, 150, 150)));
        plot.values->setPadding(QMargins(4, 1, 4, 1));
        plot.values->setVisible(false);
        plot.selection = new QCPItemRect(this);
        plot.selection->setLayer(cursorLayer_);
        plot.selection->setClipAxisRect(plot.rect);
        plot.selection->setPen(QPen(QColor(0, 90, 200, 160)));
        plot.selection->setBrush(QColor(0, 120, 255, 40));
        // Like the lines, x is in time keys and y runs from bottom to top of the rect, so the
        // selection always covers the full height.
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
        // Only the last plot shows the time labels and keeps a bottom margin for them; the others
        // sit close together.
        QCPAxis* bottom = plots_.back().rect->axis(QCPAxis::atBottom);
        bottom->setTickLabels(true);
        // Room below the last plot for the time axis' labels.
        plots_.back().rect->setAutoMargins(QCP::msLeft | QCP::msRight | QCP::msBottom);
        bottom->setLabel(tr("Time since the first reading [h:mm:ss]"));
    }
    // The widget never gets smaller than the plots at their least heights.
    setMinimumHeight(minimumPlotsHeight());
    // A selection made before the rebuild is put on the new rects.
    showSelection(selection_);
}

int TrendPlotArea::minimumPlotsHeight() const
{
    // The events' strip, each plot at its least with its top margin and the
    // spacing between the rows, and the time axis' labels.
    const int perPlot = kMinPlotHeight + 6 + plotLayout()->rowSpacing();
    // 54 for the events' strip and 6 for each plot's top margin, as set in rebuild; two text lines
    // plus 16 pixels for the time axis' tick labels and its title.
    return 54 + int(plots_.size()) * perPlot + 2 * QFontMetrics(font()).height() + 16;
}

void TrendPlotArea::placeLegend(Plot& plot)
{
    const std::vector<QPointF> places = legendPlaces(plot);
    // legendPlaces gives offsets from the rect's top left, which are made absolute pixels here.
    const QPointF origin = plot.rect->topLeft();
    for (std::size_t i = 0; i < plot.legend.size(); ++i) {
        auto& [item, readout] = plot.legend[i];
        item->position->setCoords(origin + places[i]);
        // The waveform's entry follows waveform_, and a readout's entry follows seriesShown.
        const bool shown = readout ? seriesShown(*readout) : waveform_;
        QFont f = font();
        f.setStrikeOut(!shown);
        item->setFont(f);
        // A hidden series is struck out in grey; a shown one takes its series' colour again.
        item->setColor(!shown ? QColor(150, 150, 150)
                       : readout ? colourOf(trendReadout(*readout)->colour)
                                 : colourOf(kWaveformInfo.colour));
    }
}

std::vector<QCPItemText*> TrendPlotArea::legendOf(std::size_t plot) const
{
    std::vector<QCPItemText*> items;
    // An index past the plots gives an empty list.
    if (plot < plots_.size()) {
        for (const auto& entry : plots_[plot].legend)
            items.push_back(entry.first);
    }
    return items;
}

void TrendPlotArea::setSeriesShown(Readout r, bool shown)
{
    // The set records the choice before the graphs are updated; draw then refills or empties their
    // data.
    if (shown)
        hiddenSeries_.erase(r);
    else
        hiddenSeries_.insert(r);
    for (Plot& plot : plots_) {
        for (auto& [readout, graph] : plot.graphs) {
            if (readout == r)
                graph->setVisible(shown);
        }
    }
    draw(range_);
}

QCPRange TrendPlotArea::yRange(std::size_t plot) const
{
    return plot < plots_.size() ? plots_[plot].rect->axis(QCPAxis::atLeft)->range() : QCPRange();
}

bool TrendPlotArea::yLocked(std::size_t plot) const
{
    return plot < plots_.size() && plots_[plot].yLock.has_value();
}

void TrendPlotArea::setYLocked(std::size_t plot, bool locked)
{
    if (plot >= plots_.size())
        return;
    // Locking keeps the range shown now; unlocking lets draw fit the axis to the data again.
    plots_[plot].yLock = locked ? std::optional(yRange(plot)) : std::nullopt;
    draw(range_);
}

void TrendPlotArea::zoomY(std::size_t plot, double factor, double value)
{
    if (plot >= plots_.size())
        return;
    const QCPRange r = yRange(plot);
    // Zooms about value, which keeps its pixel: range 0 to 100, value 50 and factor 0.8 give 10 to
    // 90, and factor 1.25 gives -12.5 to 112.5.
    QCPRange zoomed(value - (value - r.lower) * factor, value + (r.upper - value) * factor);
    // Not closer than a hundredth of the plot's least span.
    if (zoomed.size() < plots_[plot].leastSpan / 100)
        return;
    // A zoomed axis is a locked one, so later draws keep it until it is unlocked or fitted.
    plots_[plot].yLock = zoomed;
    draw(range_);
}

std::optional<std::size_t> TrendPlotArea::plotAt(QPointF pos) const
{
    for (std::size_t i = 0; i < plots_.size(); ++i) {
        // The outer rect takes in the margins, so a y axis' labels count as part of its plot.
        // Callers test x against rect->left() to tell the axis from the data.
        const QRect r = plots_[i].rect->outerRect();
        if (pos.y() >= r.top() && pos.y() <= r.bottom() && pos.x() >= r.left() && pos.x() <= r.right())
            return i;
    }
    return std::nullopt;
}

void TrendPlotArea::setCursorA(std::optional<std::int64_t> timeMs)
{
    cursorA_ = timeMs;
    // Lines are placed, the widget is replotted, then listeners are told; setCursorB keeps the
    // same order.
    showCursors();
    replot();
    emit cursorsChanged();
}

void TrendPlotArea::setCursorB(std::optional<std::int64_t> timeMs)
{
    cursorB_ = timeMs;
    showCursors();
    replot();
    emit cursorsChanged();
}

void TrendPlotArea::showCursors()
{
    for (Plot& plot : plots_) {
        const std::array<std::optional<std::int64_t>, 2> at{cursorA_, cursorB_};
        for (std::size_t i = 0; i < 2; ++i) {
            plot.ab[i]->setVisible(at[i].has_value());
            if (at[i]) {
                plot.ab[i]->point1->setCoords(keyOf(*at[i]), 0);
                plot.ab[i]->point2->setCoords(keyOf(*at[i]), 1);
            }
        }
    }
}

std::vector<QCPItemText*> TrendPlotArea::valueLabels() const
{
    std::vector<QCPItemText*> labels;
    for (const Plot& plot : plots_)
        labels.push_back(plot.values);
    return labels;
}

QString TrendPlotArea::valuesText(const Plot& plot, std::int64_t timeMs) const
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    QStringList parts;
    const auto value = [&](const std::optional<ReadingHistory::TimedValue>& v, double scale) {
        // No value, or one more than kStaleMs older than the crosshair's time, shows as a dash.
        if (!v || timeMs - v->timeMs > kStaleMs)
            return QStringLiteral("\u2013");
        // A scale below 1 gets one decimal and any other none: a raw 123 at 0.1 shows as 12.3.
        return locale.toString(v->value * scale, 'f', scale < 1 ? 1 : 0);
    };
    if (plot.wave && waveform_)
        parts << tr("waveform %1").arg(value(history_.waveformAt(timeMs), 0.1));
    // Hidden series are left out; each readout's scale factor comes from readoutScaled(readout,
    // 1).
    for (const auto& [readout, graph] : plot.graphs) {
        if (seriesShown(readout))
            parts << text(trendReadout(readout)->shortTitle) + u' '
                    + value(history_.valueAt(readout, timeMs), readoutScaled(readout, 1));
    }
    // Two spaces between the parts. The text is empty when nothing is shown, which hides the
    // label.
    return parts.join(QStringLiteral("  "));
}

void TrendPlotArea::showValues()
{
    for (Plot& plot : plots_) {
        // Without a crosshair, with the pointer off the plots, every label hides.
        if (!crosshair_) {
            plot.values->setVisible(false);
            continue;
        }
        const QString t = valuesText(plot, *crosshair_);
        plot.values->setVisible(!t.isEmpty());
        plot.values->setText(t);
        // Beside the crosshair, at the foot of the plot; on its left where
        // the right has no room.
        const double x = pixelAt(*crosshair_);
        const int width = QFontMetrics(plot.values->font()).horizontalAdvance(t) + 12;
        // The width is the text plus 12 for padding and pen. With x 700, a 100-pixel text and the
        // rect's right at 760, 700 + 6 + 112 passes 760, so the label ends 6 pixels left of the
        // crosshair, at 694.
        const bool left = x + 6 + width > plot.rect->right();
        plot.values->setPositionAlignment((left ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignBottom);
        plot.values->position->setCoords(left ? x - 6 : x + 6, plot.rect->bottom() - 2);
    }
}

double TrendPlotArea::keyOf(std::int64_t timeMs) const
{
    // Keys are seconds from the first reading: offsetOf gives milliseconds, so 90 500 ms is key
    // 90.5.
    return double(history_.offsetOf(timeMs)) / 1000.0;
}

std::int64_t TrendPlotArea::timeAt(double x) const
{
    const QCPAxisRect* rect = plots_.empty() ? events_ : plots_.front().rect;
    const double key = rect->axis(QCPAxis::atBottom)->pixelToCoord(x);
    // The inverse of keyOf, rounded to the nearest millisecond; without plots, the events' strip
    // gives the axis.
    return history_.firstMs() + std::llround(key * 1000.0);
}

double TrendPlotArea::pixelAt(std::int64_t timeMs) const
{
    const QCPAxisRect* rect = plots_.empty() ? events_ : plots_.front().rect;
    return rect->axis(QCPAxis::atBottom)->coordToPixel(keyOf(timeMs));
}

std::vector<QPointF> TrendPlotArea::legendPlaces(const Plot& plot)
{
    // After the title, on its line, and on as many lines below as it needs;
    // in pixels from the plot's top left.
    std::vector<QPointF> places;
    const QRect r = plot.rect->rect();
    const QFontMetrics metrics(plot.title->font());
    const QMargins padding = plot.title->padding();
    // The title's coordinates are ratios of the rect, so they are scaled to pixels to lay the
    // legend out beside it.
    const double titleLeft = plot.title->position->coords().x() * r.width();
    const double titleRight = titleLeft + metrics.horizontalAdvance(plot.title->text()) + padding.left() + padding.right();
    const double top = plot.title->position->coords().y() * r.height();
    const double lineHeight = metrics.height() + padding.top() + padding.bottom() + 2;
    double x = titleRight + 8;
    double y = top;
    for (const auto& entry : plot.legend) {
        const double width = metrics.horizontalAdvance(entry.first->text()) + 8;
        // An entry wraps to the title's left only when it would pass the right edge and something
        // already stands after the title. An entry too wide for any line stays where it is,
        // clipped.
        if (x + width > r.width() && x > titleRight + 8) {
            x = titleLeft;
            y += lineHeight;
        }
        places.emplace_back(x, y);
        // 4 pixels between entries on a line.
        x += width + 4;
    }
    return places;
}

double TrendPlotArea::titleShare(const Plot& plot)
{
    const int height = plot.rect->height();
    // No title, or a rect not yet laid out, needs no room.
    if (!plot.title || height <= 0)
        return 0;
    const QMargins padding = plot.title->padding();
    double titleBottom = plot.title->position->coords().y() * height + QFontMetrics(plot.title->font()).height()
        + padding.top() + padding.bottom() + 4;
    for (const QPointF& p : legendPlaces(plot))
        titleBottom = std::max(titleBottom, p.y() + QFontMetrics(plot.title->font()).height() + padding.top()
                                                + padding.bottom() + 4);
    // The share of the height taken by the title and every legend line, at most 0.6: a legend
    // ending 30 pixels down a 150-pixel plot, margin included, gives 0.2.
    return std::clamp(titleBottom / height, 0.0, 0.6);
}

void TrendPlotArea::resizeEvent(QResizeEvent* event)
{
    // The base class lays the plots out first, so updateLayout and draw see the new sizes.
    QCustomPlot::resizeEvent(event);
    // The envelope has a column per pixel and the titles take a share of the
    // height: both follow the new size at once, not at the next zoom.
    updateLayout();
    draw(range_);
}

int TrendPlotArea::columns() const
{
    const QCPAxisRect* rect = plots_.empty() ? events_ : plots_.front().rect;
    // At least 100 columns, even for a very narrow rect or one not yet laid out.
    return std::max(rect->width(), 100);
}

void TrendPlotArea::setGraph(QCPGraph* graph, double& lo, double& hi)
{
    // A column per pixel is drawn fastest with a one-pixel pen; a few
    // values look better with a wider one.
    QPen pen = graph->pen();
    pen.setWidthF(points_.envelope ? 1.0 : (graph == plots_.front().wave ? 1.0 : 1.5));
    graph->setPen(pen);
    // An envelope is drawn without antialiasing, a few values with it.
    graph->setAntialiased(!points_.envelope);
    // data_ is one buffer reused for every graph, so its allocation survives from draw to draw.
    data_.resize(qsizetype(points_.keys.size()));
    for (std::size_t i = 0; i < points_.keys.size(); ++i) {
        data_[qsizetype(i)] = QCPGraphData(points_.keys[i], points_.values[i]);
        // NaN points stay in the data, where they break the line, but they do not widen lo and hi.
        if (!std::isnan(points_.values[i])) {
            lo = std::min(lo, points_.values[i]);
            hi = std::max(hi, points_.values[i]);
        }
    }
    // The second argument tells QCustomPlot that the keys are already sorted, so it skips sorting
    // them.
    graph->data()->set(data_, true);
    // pointsDrawn_ adds up the points handed over to every graph in this draw.
    pointsDrawn_ += points_.keys.size();
}

void TrendPlotArea::draw(TimeRange range)
{
    // range_ is kept so that resizes, series toggles and y locks can redraw the same view.
    range_ = range;
    pointsDrawn_ = 0;
    const double from = keyOf(range.fromMs);
    const double to = keyOf(range.toMs);
    // Offsets in milliseconds from the first reading, the units plotPoints is given.
    const std::int64_t offsetFrom = history_.offsetOf(range.fromMs);
    const std::int64_t offsetTo = history_.offsetOf(range.toMs);
    const int cols = columns();
    // Sub-second views need the milliseconds on the axis.
    ticker_->setTimeFormat(range.width() < 20'000 ? QStringLiteral("%h:%m:%s.%z") : QStringLiteral("%h:%m:%s"));
    // The events' strip and every plot get the same time range.
    events_->axis(QCPAxis::atBottom)->setRange(from, to);
    for (Plot& plot : plots_) {
        plot.rect->axis(QCPAxis::atBottom)->setRange(from, to);
        // lo starts at +infinity and hi at -infinity, so lo > hi afterwards means nothing was
        // drawn.
        double lo = std::numeric_limits<double>::infinity();
        double hi = -lo;
        if (plot.wave) {
            plot.wave->setVisible(waveform_);
            // The waveform's samples are scaled by 0.1, and its line breaks at gaps of more than a
            // second.
            if (waveform_) {
                plotPoints(history_.waveformSeries(), offsetFrom, offsetTo, cols, 0.1, kWaveformGapMs, points_);
                setGraph(plot.wave, lo, hi);
            } else {
                plot.wave->data()->clear();
            }
        }
        for (auto& [readout, graph] : plot.graphs) {
            if (!seriesShown(readout)) {
                graph->data()->clear();
                continue;
            }
            plotPoints(history_.values(readout), offsetFrom, offsetTo, cols, readoutScaled(readout, 1.0), kReadoutGapMs,
                       points_);
            setGraph(graph, lo, hi);
        }
        QCPAxis* y = plot.rect->axis(QCPAxis::atLeft);
        if (plot.yLock) {
            y->setRange(*plot.yLock);
        } else if (lo > hi) {
            y->setRange(0, plot.leastSpan);
        } else {
            // Too narrow a span is widened about its middle: values from 20 to 21 with a least
            // span of 5 become 18 to 23.
            if (hi - lo < plot.leastSpan) {
                // Centred on what is drawn, as wide as the least span.
                const double middle = (hi + lo) / 2;
                lo = middle - plot.leastSpan / 2;
                hi = middle + plot.leastSpan / 2;
            }
            // 8 % of the span is added below the lowest value.
            const double pad = (hi - lo) * 0.08;
            const double bottom = lo - pad;
            // Room above the highest value for the title, so it never hides data.
            const double share = titleShare(plot);
            // The top leaves enough for the title's share of the height to sit above hi. With 18
            // to 23, pad 0.4 and share 0.2, bottom is 17.6 and top is 23 + max(0.4, 5.4 × 0.2 /
            // 0.8 = 1.35) = 24.35; 1.35 is a fifth of the 6.75 shown.
            y->setRange(bottom, hi + std::max(pad, (hi - bottom) * share / (1 - share)));
        }
    }
    // Events need the new x ranges to turn times into pixels, and legends need the fitted layout;
    // cursors, values and the selection are placed again before the one replot.
    drawEvents(range);
    for (Plot& plot : plots_)
        placeLegend(plot);
    showCursors();
    showValues();
    showSelection(selection_);
    replot();
}

void TrendPlotArea::drawEvents(TimeRange range)
{
    // The labelled events of the last view go; those of this one come.
    for (int i = itemCount() - 1; i >= 0; --i) {
        // Items on the events' layer, and labels clipped to the strip, are removed; plot titles
        // and legends, on the labels' layer but clipped to plots, stay. Counting down keeps the
        // indices of those not yet checked valid.
        if (item(i)->layer() == eventLayer_ || (item(i)->layer() == labelLayer_ && item(i)->clipAxisRect() == events_))
            removeItem(i);
    }
    const QFontMetrics metrics(font());
    // The right end of the last label in each of the three rows. Minus infinity lets the first
    // label of a row always fit.
    std::array<double, 3> rowEnd{};
    rowEnd.fill(-std::numeric_limits<double>::infinity());
    int labels = 0;
    QCPAxis* ex = events_->axis(QCPAxis::atBottom);
    QCPAxis* ey = events_->axis(QCPAxis::atLeft);

    // A tick and, where it does not run into the one before, a label.
    const auto label = [&](std::int64_t t, int row, const QString& caption, const QColor& colour) {
        // labels counts ticks, labelled or not, so a draw makes no more than kMaxLabels ticks,
        // text events and markers together; later events get nothing.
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
        // The tick spans 0.45 of a row each way, so ticks of neighbouring rows never touch.
        tick->start->setCoords(keyOf(t), row - 0.45);
        tick->end->setCoords(keyOf(t), row + 0.45);
        ++labels;
        const double x = ex->coordToPixel(keyOf(t));
        const std::size_t r = std::size_t(row);
        if (caption.isEmpty())
            return;
        // A label that would run past the right edge ends at its tick.
        const double width = metrics.horizontalAdvance(caption) + 3;
        // With the tick at x 900, a 60-pixel label and the strip's right edge at 940, the label
        // ends at the tick and starts at 840. It is skipped if it starts within 6 pixels of the
        // row's last label.
        const bool leftOfTick = x + width > events_->right();
        const double left = leftOfTick ? x - width : x;
        if (left < rowEnd[r] + 6)
            return;
        auto* item = new QCPItemText(this);
        item->setLayer(labelLayer_);
        item->setBrush(QColor(255, 255, 255));
        item->setClipAxisRect(events_);
        item->position->setAxes(ex, ey);
        item->position->setAxisRect(events_);
        item->position->setCoords(keyOf(t), row);
        item->setPositionAlignment((leftOfTick ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        item->setPadding(leftOfTick ? QMargins(0, 0, 3, 0) : QMargins(3, 0, 0, 0));
        item->setColor(colour);
        item->setText(caption);
        rowEnd[r] = left + width;
    };

    const auto& texts = history_.textEvents();
    // The events are taken to be in time order: the binary search finds the first one at or after
    // the range's start.
    auto first = std::lower_bound(texts.begin(), texts.end(), range.fromMs,
                                  [](const ReadingHistory::TextEvent& e, std::int64_t t) { return e.timeMs < t; });
    for (auto it = first; it != texts.end() && it->timeMs <= range.toMs; ++it) {
        const bool error = it->readout == Readout::Error;
        // A cleared text is a tick of its own, without a label.
        const QColor colour = it->text.isEmpty() ? QColor(150, 150, 150)
            : error                              ? QColor(200, 0, 0)
                                                 : QColor(60, 60, 60);
        // Errors go in row 0, every other text in row 1.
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
    // A flag for each pixel column of the first plot, plus one, so that a marker clamped to the
    // right edge has a slot.
    std::vector<char> lineInColumn(std::size_t(std::max(1, columns->width())) + 1, 0);
    std::vector<double> lineKeys;
    for (auto it = firstMarker; it != markers.end() && it->timeMs <= range.toMs; ++it) {
        const ReadingHistory::Marker& m = *it;
        // Each marker in range still gets a tick and perhaps a label, within the shared limit;
        // only the lines are merged.
        label(m.timeMs, 2, m.text.isEmpty() ? tr("marker") : m.text, kMarkerColour);
        const double column = std::clamp(columnAxis->coordToPixel(keyOf(m.timeMs)) - columns->left(), 0.0,
                                         double(lineInColumn.size() - 1));
        // exchange sets the flag and returns the old one, so only the first marker in a column
        // adds a line.
        if (!std::exchange(lineInColumn[std::size_t(std::lround(column))], char(1)))
            lineKeys.push_back(keyOf(m.timeMs));
    }
    // The markers' lines across every plot, painted as one.
    markerLines_->setRects(plotRects());
    markerLines_->setKeys(std::move(lineKeys));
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
    // Only the cursor layer is replotted; the graphs are not drawn again.
    cursorLayer_->replot();
}

bool TrendPlotArea::overPlots(double x) const
{
    const QCPAxisRect* rect = plots_.empty() ? events_ : plots_.front().rect;
    // Only x is tested, against the time span that all plots share.
    return x >= rect->left() && x <= rect->right();
}

void TrendPlotArea::moveCursor(double x)
{
    const bool show = overPlots(x);
    // The crosshair's key comes from the first plot, whose axis all plots share; with no plots it
    // is 0.
    const double key = plots_.empty() ? 0 : plots_.front().rect->axis(QCPAxis::atBottom)->pixelToCoord(x);
    for (Plot& plot : plots_) {
        plot.cursor->setVisible(show);
        plot.cursor->point1->setCoords(key, 0);
        plot.cursor->point2->setCoords(key, 1);
    }
    crosshair_ = show ? std::optional(timeAt(x)) : std::nullopt;
    showValues();
    cursorLayer_->replot();
    if (show)
        emit cursorMoved(timeAt(x));
    else
        emit cursorLeft();
}

void TrendPlotArea::wheelEvent(QWheelEvent* event)
{
    // 120 units of angleDelta make one notch. A purely horizontal scroll gives 0 and is ignored,
    // which leaves it to the parent.
    const double notches = event->angleDelta().y() / 120.0;
    if (notches == 0) {
        event->ignore();
        return;
    }
    // Over a plot's y axis the wheel zooms its values, about the pointer.
    const QPointF pos = event->position();
    // Inside a plot's outer rect but left of its axis rect is that plot's y axis.
    if (const auto plot = plotAt(pos); plot && pos.x() < plots_[*plot].rect->left()) {
        // 0.8 to the power of the notches, about the value under the pointer: one notch in gives
        // 0.8, one out gives 1.25.
        zoomY(*plot, std::pow(kYWheelStep, notches), plots_[*plot].rect->axis(QCPAxis::atLeft)->pixelToCoord(pos.y()));
        event->accept();
        return;
    }
    // Elsewhere the time zoom is only requested, about the time under the pointer.
    emit zoomRequested(std::pow(kWheelStep, notches), timeAt(event->position().x()));
    event->accept();
}

void TrendPlotArea::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        for (const Plot& plot : plots_) {
            for (const auto& [item, readout] : plot.legend) {
                // Legend entries are hit-tested against their painted rectangles; hidden ones are
                // passed over.
                const QRectF box(item->topLeft->pixelPosition(), item->bottomRight->pixelPosition());
                if (!item->visible() || !box.contains(event->position()))
                    continue;
                // A readout's entry toggles here. The waveform's entry only emits a signal, since
                // waveform_ changes only in setShownPlots.
                if (readout)
                    setSeriesShown(*readout, !seriesShown(*readout));
                else
                    emit waveformToggled();
                event->accept();
                return;
            }
        }
    }
    // Other buttons, and presses outside the time span, go to QCustomPlot's own handling.
    if (event->button() != Qt::LeftButton || !overPlots(event->position().x())) {
        QCustomPlot::mousePressEvent(event);
        return;
    }
    lastX_ = event->position().x();
    if (event->modifiers() & Qt::ShiftModifier) {
        drag_ = Drag::Select;
        selectFrom_ = timeAt(lastX_);
        // The selection from before the press is kept, to be restored if the press turns out to be
        // a click.
        previousSelection_ = selection_;
        // The selection starts zero-wide at the press and grows in mouseMoveEvent.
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
        // The pan is in milliseconds: dragging 10 pixels to the right, at 100 ms per pixel, gives
        // -1000.
        emit panRequested(delta);
    } else if (drag_ == Drag::Select) {
        const std::int64_t t = timeAt(x);
        showSelection(TimeRange{std::min(selectFrom_, t), std::max(selectFrom_, t)});
    }
    // The crosshair follows the pointer during drags too.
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
        // Less than 3 pixels between press and release counts as a click. A range is reported from
        // the earlier time to the later.
        if (std::abs(pixelAt(to) - pixelAt(selectFrom_)) >= 3)
            emit rangeSelected(std::min(selectFrom_, to), std::max(selectFrom_, to));
        else
            showSelection(previousSelection_); // a click, not a range
    }
    event->accept();
}

void TrendPlotArea::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Other buttons are accepted and do nothing.
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    // On a y axis: that axis fits again; elsewhere the time axis fits the run.
    if (const auto plot = plotAt(event->position()); plot && event->position().x() < plots_[*plot].rect->left())
        setYLocked(*plot, false);
    else if (overPlots(event->position().x()))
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

void TrendPlotArea::contextMenuEvent(QContextMenuEvent* event)
{
    const auto plot = plotAt(event->pos());
    const bool inTime = overPlots(event->pos().x());
    const std::int64_t t = timeAt(event->pos().x());
    QMenu menu(this);
    if (plot) {
        QAction* lock = menu.addAction(tr("Lock Y Range"));
        lock->setCheckable(true);
        lock->setChecked(yLocked(*plot));
        // The plot's index is captured by value for the actions, which run while exec is still
        // open.
        connect(lock, &QAction::toggled, this, [this, p = *plot](bool on) { setYLocked(p, on); });
        QAction* fit = menu.addAction(tr("Fit Y Range"));
        fit->setEnabled(yLocked(*plot));
        connect(fit, &QAction::triggered, this, [this, p = *plot] { setYLocked(p, false); });
        menu.addSeparator();
    }
    if (inTime) {
        connect(menu.addAction(tr("Cursor A Here")), &QAction::triggered, this, [this, t] { setCursorA(t); });
        connect(menu.addAction(tr("Cursor B Here")), &QAction::triggered, this, [this, t] { setCursorB(t); });
    }
    QAction* clear = menu.addAction(tr("Clear Cursors"));
    clear->setEnabled(cursorA_ || cursorB_);
    connect(clear, &QAction::triggered, this, [this] {
        // A is reset directly and B through setCursorB, so the lines, the replot and the signal
        // happen once for both.
        cursorA_.reset();
        setCursorB(std::nullopt);
    });
    // Adding a marker is offered only while markersAnywhere_ is set and the pointer is over the
    // time span.
    if (inTime && markersAnywhere_) {
        menu.addSeparator();
        connect(menu.addAction(tr("Add Marker Here\u2026")), &QAction::triggered, this,
                [this, t] { emit markerAtRequested(t); });
    }
    // exec blocks until the menu closes, and the chosen action's lambda runs within it.
    menu.exec(event->globalPos());
    event->accept();
}
