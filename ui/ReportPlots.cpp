/*
 * Draws the report's CO2 plots offscreen into QPictures that the PDF writer places. plotData thins
 * a range to at most kMaxPlotPoints points, and addWave plots it and sets both axes from the range
 * and the data. waveformPlot and stepPlot each build a fresh QCustomPlot sized to the requested
 * picture. They add items such as markers, 10 % and 90 % points and a title, then replay the plot
 * into a QPicture. stepsToPlot picks which steps get a plot.
 */
#include "ui/ReportPlots.h"

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>

namespace {

// Above this many samples, plotData keeps a min and a max per slice, so 2000 slices give at most
// 4000 points.
constexpr int kMaxPlotPoints = 4000; // a long range is drawn as min/max pairs
const QString kTimeLabel = QStringLiteral("Time from the capture's start (s)");
const QString kCo2Label = QStringLiteral("CO2 (mmHg)");

// The waveform in `range`, at most kMaxPlotPoints points: min and max of
// each slice where there are more samples.
void plotData(const analysis::Series& wave, analysis::TimeRange range, QVector<double>& t, QVector<double>& v)
{
    // Up to the limit every sample is copied. Past it, the range is cut into kMaxPlotPoints / 2
    // slices of about n / slices samples each. For example, 10000 samples give 2000 slices of 5.
    const analysis::IndexRange idx = analysis::indexRange(wave, range);
    const std::size_t n = idx.size();
    if (n <= std::size_t(kMaxPlotPoints)) {
        for (std::size_t i = idx.begin; i < idx.end; ++i) {
            t.append(wave.t[i]);
            v.append(wave.v[i]);
        }
        return;
    }
    const std::size_t slices = kMaxPlotPoints / 2;
    for (std::size_t s = 0; s < slices; ++s) {
        const std::size_t a = idx.begin + n * s / slices;
        const std::size_t b = idx.begin + n * (s + 1) / slices;
        // Integer division could give an empty slice, which is skipped instead of reading past the
        // slice.
        if (a >= b)
            continue;
        const auto [lo, hi] = std::minmax_element(wave.v.begin() + long(a), wave.v.begin() + long(b));
        // The min and max are appended in sample order, not value order, so the times stay
        // ascending, which the sorted setData in addWave relies on.
        const std::size_t first = std::size_t(std::min(lo, hi) - wave.v.begin());
        const std::size_t second = std::size_t(std::max(lo, hi) - wave.v.begin());
        t.append(wave.t[first]);
        v.append(wave.v[first]);
        t.append(wave.t[second]);
        v.append(wave.v[second]);
    }
}

void prepare(QCustomPlot& plot, int width, int height)
{
    plot.resize(width, height);
    plot.xAxis->setLabel(kTimeLabel);
    plot.yAxis->setLabel(kCo2Label);
    plot.xAxis->ticker()->setTickCount(8);
}

QCPGraph* addWave(QCustomPlot& plot, const analysis::Series& wave, analysis::TimeRange range)
{
    QVector<double> t, v;
    plotData(wave, range, t, v);
    QCPGraph* graph = plot.addGraph();
    // The data is marked as already sorted by time, which plotData ensures.
    graph->setData(t, v, true);
    graph->setPen(QPen(QColor(0, 90, 160), 1));
    // An open end of the range falls back to the data's own first or last time, or to 0 to 1 when
    // nothing was plotted. The span is kept at least 1 ms wide.
    const double from = std::isfinite(range.from) ? range.from : (t.isEmpty() ? 0 : t.front());
    const double to = std::isfinite(range.to) ? range.to : (t.isEmpty() ? 1 : t.back());
    plot.xAxis->setRange(from, std::max(to, from + 1e-3));
    // The y range fits the data, plus 1 mmHg on each side, so the trace never touches the frame.
    plot.yAxis->rescale();
    const QCPRange y = plot.yAxis->range();
    plot.yAxis->setRange(y.lower - 1, y.upper + 1);
    return graph;
}

void verticalLine(QCustomPlot& plot, double t, const QColor& colour)
{
    auto* line = new QCPItemStraightLine(&plot);
    // A straight line through (t, 0) and (t, 1) runs vertically across the whole plot, whatever
    // the y range.
    line->point1->setCoords(t, 0);
    line->point2->setCoords(t, 1);
    line->setPen(QPen(colour, 1, Qt::DashLine));
}

QPicture toPicture(QCustomPlot& plot, int width, int height)
{
    QPicture picture;
    QCPPainter painter(&picture);
    // The plot is drawn at the given size into the picture's painter, so the picture can be
    // replayed anywhere in the PDF.
    plot.toPainter(&painter, width, height);
    painter.end();
    return picture;
}

} // namespace

QPicture waveformPlot(const analysis::Series& wave, analysis::TimeRange range, int width, int height,
                      const std::vector<double>& marks)
{
    QCustomPlot plot;
    prepare(plot, width, height);
    addWave(plot, wave, range);
    for (double t : marks)
        verticalLine(plot, t, QColor(200, 120, 0));
    return toPicture(plot, width, height);
}

QPicture stepPlot(const analysis::Series& wave, const analysis::Step& step, int number, int width, int height)
{
    // The window is the 10 % to 90 % span widened on each side by three response times, but at
    // least 1 s, with the response floored at 50 ms. For example, at10S 10.0, at90S 10.2 and a 0.2
    // s response give 9.0 to 11.2 s. A marker at 8.7 s widens the start to 8.2 s.
    const double response = std::max(step.responseS(), 0.05);
    double from = step.at10S - std::max(1.0, 3 * response);
    double to = step.at90S + std::max(1.0, 3 * response);
    if (step.markerS)
        from = std::min(from, *step.markerS - 0.5);
    QCustomPlot plot;
    prepare(plot, width, height);
    addWave(plot, wave, {from, to});

    const double level10 = step.levelBefore + 0.1 * step.size;
    const double level90 = step.levelBefore + 0.9 * step.size;
    QCPGraph* points = plot.addGraph();
    points->setLineStyle(QCPGraph::lsNone);
    points->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle, QColor(190, 0, 0), QColor(190, 0, 0), 7));
    // The red circles mark where the trace crosses 10 % and 90 % of the step's size from its level
    // before the step.
    points->setData(QVector<double>{step.at10S, step.at90S}, QVector<double>{level10, level90}, true);
    const auto label = [&](double t, double level, const QString& text) {
        auto* item = new QCPItemText(&plot);
        item->position->setCoords(t, level);
        item->setPositionAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        item->setPadding(QMargins(8, 0, 0, 0));
        item->setText(text);
        item->setColor(QColor(190, 0, 0));
    };
    label(step.at10S, level10, QStringLiteral("10 % at %1 s").arg(step.at10S, 0, 'f', 3));
    label(step.at90S, level90, QStringLiteral("90 % at %1 s").arg(step.at90S, 0, 'f', 3));
    if (step.markerS) {
        // Room above the trace for the marker's label, which would
        // otherwise sit on the upper level.
        const QCPRange y = plot.yAxis->range();
        // The marker's label is pinned to the top of the widened range, at the marker's time.
        plot.yAxis->setRange(y.lower, y.upper + 0.12 * y.size());
        verticalLine(plot, *step.markerS, QColor(200, 120, 0));
        auto* item = new QCPItemText(&plot);
        item->position->setType(QCPItemPosition::ptPlotCoords);
        item->position->setCoords(*step.markerS, plot.yAxis->range().upper);
        item->setPositionAlignment(Qt::AlignLeft | Qt::AlignTop);
        item->setText(QStringLiteral("marker"));
        item->setColor(QColor(200, 120, 0));
    }
    // The multi-argument arg() fills both %2 and %3 with the direction. An example title is "Step
    // 3 (rise): rise time 120 ms".
    auto* title = new QCPTextElement(&plot,
                                     QStringLiteral("Step %1 (%2): %3 time %4 ms")
                                         .arg(number)
                                         .arg(step.rising() ? QStringLiteral("rise") : QStringLiteral("fall"),
                                              step.rising() ? QStringLiteral("rise") : QStringLiteral("fall"))
                                         .arg(step.responseS() * 1000, 0, 'f', 0));
    // The title gets a new top row of the layout, above the axis rect.
    plot.plotLayout()->insertRow(0);
    plot.plotLayout()->addElement(0, 0, title);
    return toPicture(plot, width, height);
}

std::vector<std::size_t> stepsToPlot(const std::vector<analysis::Step>& steps)
{
    std::vector<std::size_t> chosen;
    // take() ignores an index already chosen, so a step that is both first and slowest appears
    // once.
    const auto take = [&](std::size_t i) {
        if (std::find(chosen.begin(), chosen.end(), i) == chosen.end())
            chosen.push_back(i);
    };
    for (const bool rising : {true, false}) {
        std::optional<std::size_t> first;
        std::optional<std::size_t> slowest;
        for (std::size_t i = 0; i < steps.size(); ++i) {
            // Only timed steps: their 10 % and 90 % points are drawn.
            if (steps[i].rising() != rising || !steps[i].measurable())
                continue;
            if (!first)
                first = i;
            // Strict > keeps the earliest of equally slow steps.
            if (!slowest || steps[i].responseS() > steps[*slowest].responseS())
                slowest = i;
        }
        if (first)
            take(*first);
        if (slowest)
            take(*slowest);
    }
    // For example, rises at 0, 3 and 5 (3 slowest) and falls at 1 and 4 (1 slowest) choose 0, 3
    // and 1, returned as 0, 1, 3. There are at most four indices, and none when no step is
    // measurable.
    std::sort(chosen.begin(), chosen.end());
    return chosen;
}
