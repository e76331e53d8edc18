#pragma once
// The stacked plots of the Trends window on one shared time axis, drawn
// from the reading history: a strip of labelled events (markers, Status and
// Error changes) on top, then one plot per shown group of readouts. It
// draws what it is told to and reports what the mouse asks for (zoom, pan,
// fit, a range, the cursor's time); the window decides what that means.
//
// Keys on the time axis are seconds after the history's first event.

#include "analysis/ReadingHistory.h"
#include "analysis/TrendEnvelope.h"
#include "analysis/TrendTimeView.h"

#include <qcustomplot.h>

#include <optional>
#include <vector>

class TrendPlotArea : public QCustomPlot {
    Q_OBJECT
public:
    // Events and marker labels drawn at most in one view.
    static constexpr int kMaxLabels = 400;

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

signals:
    void zoomRequested(double factor, std::int64_t centreMs);
    void panRequested(std::int64_t deltaMs);
    void fitRequested();
    void rangeSelected(std::int64_t fromMs, std::int64_t toMs);
    void cursorMoved(std::int64_t timeMs);
    void cursorLeft();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    struct Plot {
        QCPAxisRect* rect = nullptr;
        std::vector<std::pair<Readout, QCPGraph*>> graphs;
        QCPGraph* wave = nullptr;
        QCPItemText* title = nullptr;
        QCPItemStraightLine* cursor = nullptr;
        QCPItemRect* selection = nullptr;
    };

    void rebuild();
    void drawEvents(TimeRange range);
    void setGraph(QCPGraph* graph, double& lo, double& hi);
    double keyOf(std::int64_t timeMs) const;
    // The share of a plot's height, from its top, that its title covers.
    static double titleShare(const Plot& plot);
    void moveCursor(double x);
    bool overPlots(double x) const;

    const ReadingHistory& history_;
    std::vector<bool> shown_;
    bool waveform_ = true;
    std::vector<Plot> plots_;
    QCPAxisRect* events_ = nullptr;
    QCPLayer* cursorLayer_ = nullptr;
    QCPLayer* eventLayer_ = nullptr;
    QCPLayer* labelLayer_ = nullptr;
    QSharedPointer<QCPAxisTickerTime> ticker_;
    QCPMarginGroup* margins_ = nullptr;
    TimeRange range_{0, 60'000};
    std::optional<TimeRange> selection_;
    std::optional<TimeRange> previousSelection_;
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
