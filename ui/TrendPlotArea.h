#pragma once
// The stacked plots of the Trends window on one shared time axis, drawn
// from the reading history: a strip of labelled events (markers, Status and
// Error changes) on top, then one plot per shown group of readouts. It
// draws what it is told to and reports what the mouse asks for (zoom, pan,
// fit, a range, the cursor's time); the window decides what that means.
// Each plot has a legend that shows and hides its series, and a y axis of
// its own: fitted to what is shown unless it is locked, as zooming it with
// the wheel over the axis does. Two cursors, A and B, read the difference
// between two moments.
//
// Keys on the time axis are seconds after the history's first event.

#include "analysis/ReadingHistory.h"
#include "analysis/TrendEnvelope.h"
#include "analysis/TrendTimeView.h"

#include <qcustomplot.h>

#include <array>
#include <optional>
#include <set>
#include <vector>

class MarkerLines;

class TrendPlotArea : public QCustomPlot {
    Q_OBJECT
public:
    // Events and marker labels drawn at most in one view.
    static constexpr int kMaxLabels = 400;
    // The least height of a plot, where its ticks still read.
    static constexpr int kMinPlotHeight = 64;

    explicit TrendPlotArea(const ReadingHistory& history, QWidget* parent = nullptr);

    // Which plots of trendPlotDefs() show, and whether the CO2 plot draws
    // the waveform.
    void setShownPlots(const std::vector<bool>& shown, bool waveform);
    const std::vector<bool>& shownPlots() const { return shown_; }
    bool waveformShown() const { return waveform_; }

    // Draws the history over `range` (source times) and replots.
    void draw(TimeRange range);
    TimeRange drawnRange() const { return range_; }
    // The highlighted range of the statistics, if any.
    void showSelection(std::optional<TimeRange> range);

    // The source time under a pixel column of the plots, and back.
    std::int64_t timeAt(double x) const;
    double pixelAt(std::int64_t timeMs) const;
    // How many pixel columns the plots are wide.
    int columns() const;
    // Points drawn by the last draw() over every graph.
    std::size_t pointsDrawn() const { return pointsDrawn_; }
    // The axis rects of the shown plots, top to bottom.
    std::vector<QCPAxisRect*> plotRects() const;
    // The least height that keeps every shown plot readable.
    int minimumPlotsHeight() const;
    // The markers' lines across the plots.
    const MarkerLines* markerLines() const { return markerLines_; }

    // Whether a readout's series is drawn (its legend entry toggles it).
    bool seriesShown(Readout r) const { return !hiddenSeries_.contains(r); }
    void setSeriesShown(Readout r, bool shown);
    // The legend entries of a shown plot (by plotRects() index), left to
    // right: the waveform's (where drawn) first, then the readouts'.
    std::vector<QCPItemText*> legendOf(std::size_t plot) const;

    // The y range of a shown plot, and whether it is locked (kept, not fitted).
    QCPRange yRange(std::size_t plot) const;
    bool yLocked(std::size_t plot) const;
    // Locks the plot's y axis at its present range, or lets it fit again.
    void setYLocked(std::size_t plot, bool locked);
    // Zooms the plot's y axis by `factor` (below 1: closer) about `value`; locks it.
    void zoomY(std::size_t plot, double factor, double value);
    // The shown plot under a point of the widget, if any.
    std::optional<std::size_t> plotAt(QPointF pos) const;

    // The cursors A and B (source times), drawn on every plot.
    void setCursorA(std::optional<std::int64_t> timeMs);
    void setCursorB(std::optional<std::int64_t> timeMs);
    std::optional<std::int64_t> cursorA() const { return cursorA_; }
    std::optional<std::int64_t> cursorB() const { return cursorB_; }
    // Whether the context menu offers a marker at any time (a finished run).
    void setMarkersAnywhere(bool on) { markersAnywhere_ = on; }
    // The crosshair's time while it is on the plots.
    std::optional<std::int64_t> crosshair() const { return crosshair_; }
    // The values of every plot at the crosshair, beside it.
    std::vector<QCPItemText*> valueLabels() const;

signals:
    void zoomRequested(double factor, std::int64_t centreMs);
    void panRequested(std::int64_t deltaMs);
    void fitRequested();
    void rangeSelected(std::int64_t fromMs, std::int64_t toMs);
    void cursorMoved(std::int64_t timeMs);
    void cursorLeft();
    // The waveform's legend entry was clicked.
    void waveformToggled();
    // The context menu asks for these at a time of the plots.
    void markerAtRequested(std::int64_t timeMs);
    void cursorsChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    struct Plot {
        QCPAxisRect* rect = nullptr;
        std::vector<std::pair<Readout, QCPGraph*>> graphs;
        QCPGraph* wave = nullptr;
        QCPItemText* title = nullptr;
        QCPItemStraightLine* cursor = nullptr;
        QCPItemRect* selection = nullptr;
        QCPItemText* values = nullptr; // the values at the crosshair
        std::vector<std::pair<QCPItemText*, std::optional<Readout>>> legend; // nullopt: the waveform
        std::array<QCPItemStraightLine*, 2> ab{}; // cursors A and B
        std::optional<QCPRange> yLock;
        double leastSpan = 1;
        bool whole = false; // whole-number readouts only
    };

    void rebuild();
    void drawEvents(TimeRange range);
    void setGraph(QCPGraph* graph, double& lo, double& hi);
    double keyOf(std::int64_t timeMs) const;
    // The share of a plot's height, from its top, that its title covers.
    static double titleShare(const Plot& plot);
    // Where a plot's legend entries go, in pixels from its top left.
    static std::vector<QPointF> legendPlaces(const Plot& plot);
    void moveCursor(double x);
    bool overPlots(double x) const;
    void placeLegend(Plot& plot);
    void showCursors();
    void showValues();
    QString valuesText(const Plot& plot, std::int64_t timeMs) const;

    const ReadingHistory& history_;
    std::vector<bool> shown_;
    bool waveform_ = true;
    std::vector<Plot> plots_;
    QCPAxisRect* events_ = nullptr;
    QCPLayer* cursorLayer_ = nullptr;
    QCPLayer* eventLayer_ = nullptr;
    QCPLayer* labelLayer_ = nullptr;
    MarkerLines* markerLines_ = nullptr;
    QSharedPointer<QCPAxisTickerTime> ticker_;
    QCPMarginGroup* margins_ = nullptr;
    TimeRange range_{0, 60'000};
    std::optional<TimeRange> selection_;
    std::optional<TimeRange> previousSelection_;
    std::set<Readout> hiddenSeries_;
    std::optional<std::int64_t> cursorA_;
    std::optional<std::int64_t> cursorB_;
    std::optional<std::int64_t> crosshair_;
    bool markersAnywhere_ = false;
    PlotPoints points_;
    QVector<QCPGraphData> data_;
    std::size_t pointsDrawn_ = 0;

    enum class Drag {
        None,
        Pan,
        Select,
    };
    Drag drag_ = Drag::None;
    double lastX_ = 0;
    std::int64_t selectFrom_ = 0;
};
