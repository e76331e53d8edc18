// The Trends window: it draws; following, pausing (while the history keeps
// growing) and following again; the mouse zooms, pans, fits and selects a
// range; the statistics table copies; the images are written; the plots
// shown are remembered. (How the session's trends open it and feed it:
// tests/app/test_trends_control.cpp.)

#include "analysis/RangeStatistics.h"
#include "app/MeasurementsControl.h"
#include "tests/support/SyntheticRun.h"
#include "ui/FormLayout.h"
#include "ui/MeasurementsPanel.h"
#include "ui/StatisticsPanel.h"
#include "ui/TrendPlotArea.h"
#include "ui/TrendPlots.h"
#include "ui/TrendsWindow.h"

#include <QAction>
#include <QClipboard>
#include <QDockWidget>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using Span = TrendTimeView::Span;

namespace {

// Whether the plots show a pixel of a readout's colour: something was drawn.
bool drawsColour(QWidget& w, const QColor& colour)
{
    const QImage image = w.grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (QColor(line[x]) == colour)
                return true;
        }
    }
    return false;
}

// Two minutes of a synthetic run in a Trends window that shows all of it.
struct WholeRunShown {
    ReadingHistory history;
    std::unique_ptr<TrendsWindow> window;
    WholeRunShown()
    {
        SyntheticRun::feed(history, 0, 120'000);
        window = std::make_unique<TrendsWindow>(history);
        window->setSpan(Span::Everything);
        window->show();
    }
    bool drawn() const
    {
        return QTest::qWaitForWindowExposed(window.get()) && QTest::qWaitFor([this] { return window->redraws() > 0; });
    }
};

// The pointer moved over the plots, delivered at once.
void moveOver(TrendPlotArea& plots, QPoint at)
{
    QMouseEvent move(QEvent::MouseMove, at, plots.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&plots, &move);
}

QPoint inPlots(TrendPlotArea& plots, double fraction)
{
    QCPAxisRect* rect = plots.plotRects().front();
    return QPoint(rect->left() + int(rect->width() * fraction), rect->top() + rect->height() / 2);
}

} // namespace

class TestTrendsWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void drawsTheRun();
    void titlesHideNoValue();
    void aLongRunLeavesNoColumnEmpty_data();
    void aLongRunLeavesNoColumnEmpty();
    void pauseKeepsTheHistoryGrowing();
    void spansFollowTheNewest_data();
    void spansFollowTheNewest();
    void mouseZoomsPansAndFits();
    void shiftDragShowsStatistics();
    void crosshairReadsEveryPlot();
    void images_data();
    void images();
    void plotsShownAreRemembered();
    void legendTogglesEachSeries();
    void yAxisZoomsLocksAndFits();
    void ticksAndLeastRange();
    void keysWorkWhereverTheFocusIs_data();
    void keysWorkWhereverTheFocusIs();
    void fitsASmallScreen();
    void cursorsReadTheDifference();
    void copiesAndExportsWhatIsShown();
    void markerLabelsStayInside();
};

void TestTrendsWindow::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

void TestTrendsWindow::init()
{
    QSettings().clear();
}

void TestTrendsWindow::drawsTheRun()
{
    WholeRunShown run;
    QVERIFY(run.drawn());
    TrendsWindow& window = *run.window;
    QCOMPARE(window.plotArea()->plotRects().size(), 6u);
    QCOMPARE(window.plotArea()->drawnRange(), (TimeRange{0, 119'980}));
    QVERIFY(window.plotArea()->pointsDrawn() > 1000);
    // Each series in its readout's colour: etCO2 orange as in the main
    // window, the waveform its own grey, drawn over etCO2 and inCO2 (which lie
    // on its plateaus) so that its shape shows.
    QCPAxisRect* co2 = window.plotArea()->plotRects().front();
    const QList<QCPGraph*> graphs = co2->graphs();
    QCOMPARE(graphs.size(), 3);
    QCOMPARE(graphs[0]->pen().color().rgb(), controlEntry("etco2").colour.rgb());
    QCOMPARE(graphs[1]->pen().color().rgb(), QColor(0x008C00).rgb());
    QCOMPARE(graphs.back()->name(), QStringLiteral("Waveform"));
    QVERIFY(drawsColour(*window.plotArea(), QColor(0x4A4A4A)));
    // No two series of a plot, nor a series and the markers, share a colour.
    QSet<QRgb> colours;
    for (QCPAxisRect* rect : window.plotArea()->plotRects()) {
        for (QCPGraph* g : rect->graphs())
            colours.insert(g->pen().color().rgb());
    }
    QCOMPARE(colours.size(), 8);
    QVERIFY(!colours.contains(QColor(0, 70, 220).rgb()));
}

// Each plot's title sits in its top left corner; the highest value drawn
// stays below it, where the title's white box cannot hide it.
void TestTrendsWindow::titlesHideNoValue()
{
    WholeRunShown run;
    QVERIFY(run.drawn());
    TrendPlotArea& plots = *run.window->plotArea();
    plots.draw(plots.drawnRange());
    for (QCPAxisRect* rect : plots.plotRects()) {
        QCPItemText* title = nullptr;
        for (int i = 0; i < plots.itemCount() && !title; ++i) {
            auto* text = qobject_cast<QCPItemText*>(plots.item(i));
            if (text && text->clipAxisRect() == rect && text->position->type() == QCPItemPosition::ptAxisRectRatio)
                title = text;
        }
        QVERIFY2(title, qPrintable(rect->objectName()));
        double highest = -std::numeric_limits<double>::infinity();
        for (QCPGraph* graph : rect->graphs()) {
            if (!graph->visible())
                continue;
            for (auto it = graph->data()->constBegin(); it != graph->data()->constEnd(); ++it) {
                if (!std::isnan(it->value))
                    highest = std::max(highest, it->value);
            }
        }
        QVERIFY2(std::isfinite(highest), qPrintable(rect->objectName()));
        const double highestAt = rect->axis(QCPAxis::atLeft)->coordToPixel(highest);
        QVERIFY2(highestAt - 1 > title->bottom->pixelPosition().y(),
                 qPrintable(QStringLiteral("%1: highest value at y = %2, title down to y = %3")
                                .arg(rect->objectName())
                                .arg(highestAt)
                                .arg(title->bottom->pixelPosition().y())));
    }
}

void TestTrendsWindow::aLongRunLeavesNoColumnEmpty_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("hours");
    QTest::addColumn<int>("resizedTo"); // after drawing; 0 for not resized
    QTest::newRow("6 h on 580 px") << 580 << 6 << 0;
    QTest::newRow("6 h on 733 px") << 733 << 6 << 0;
    QTest::newRow("24 h on 1013 px") << 1013 << 24 << 0;
    QTest::newRow("24 h, 580 px made 1013") << 580 << 24 << 1013;
}

// A waveform that swings on every sample, drawn as each column's minimum and
// maximum: every pixel column of the plot shows the band. (A column's points
// placed on a pixel's edge landed now left, now right of it, and left an
// empty column here and there.)
void TestTrendsWindow::aLongRunLeavesNoColumnEmpty()
{
    QFETCH(int, width);
    QFETCH(int, hours);
    QFETCH(int, resizedTo);
    ReadingHistory history;
    const int samples = hours * 3600 * 10; // 10 Hz
    for (int i = 0; i < samples; ++i)
        history.waveform({i % 2 ? 400 : 0, 100 * std::int64_t(i)});
    TrendPlotArea plots(history);
    plots.setShownPlots({true, false, false, false, false, false}, true);
    plots.resize(width, 400);
    plots.show();
    QVERIFY(QTest::qWaitForWindowExposed(&plots));
    const TimeRange range{0, 100 * std::int64_t(samples - 1)};
    plots.draw(range); // lays the plots out for the labels of this range
    plots.draw(range);
    if (resizedTo > 0) {
        // As a window made wider: no zoom, no new data, just the new size.
        plots.resize(resizedTo, 400);
        QTRY_COMPARE(plots.width(), resizedTo);
        width = resizedTo;
    }
    const QCPAxisRect* rect = plots.plotRects().front();
    QCOMPARE(plots.columns(), rect->width());
    QVERIFY(plots.pointsDrawn() <= 2 * std::size_t(plots.columns()) + 4);

    const QImage image = plots.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QColor waveColour(QRgb(kWaveformInfo.colour));
    // A quarter and three quarters up the band: the line from one column's
    // maximum to the next one's minimum crosses the middle even of a
    // column left empty.
    QStringList empty;
    for (const double mmHg : {10.0, 30.0}) {
        const int y = int(std::lround(rect->axis(QCPAxis::atLeft)->coordToPixel(mmHg)));
        for (int x = rect->left() + 1; x < rect->right() - 1; ++x) {
            if (QColor(image.pixel(x, y)) != waveColour)
                empty << QString::number(x);
        }
    }
    QVERIFY2(empty.isEmpty(), qPrintable(QStringLiteral("empty columns at x = ") + empty.join(QLatin1Char(' '))));
}

void TestTrendsWindow::pauseKeepsTheHistoryGrowing()
{
    ReadingHistory history;
    SyntheticRun::feed(history, 0, 90'000);
    TrendsWindow window(history);
    window.setSpan(Span::OneMinute);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_COMPARE(window.plotArea()->drawnRange().toMs, history.lastMs());

    QTest::keyClick(&window, Qt::Key_Space);
    QVERIFY(!window.view().isFollowing());
    const TimeRange frozen = window.plotArea()->drawnRange();
    const auto kept = history.waveformSeries().size();
    SyntheticRun::feed(history, 90'000, 150'000);
    QVERIFY(history.waveformSeries().size() > kept);
    window.refresh();
    QCOMPARE(window.plotArea()->drawnRange(), frozen);

    // Live again: the paced redraw catches up with the newest.
    QTest::keyClick(&window, Qt::Key_Space);
    QVERIFY(window.view().isFollowing());
    QTRY_COMPARE(window.plotArea()->drawnRange().toMs, history.lastMs());
    SyntheticRun::feed(history, 150'000, 155'000);
    QTRY_COMPARE(window.plotArea()->drawnRange().toMs, history.lastMs());
    QCOMPARE(window.plotArea()->drawnRange().width(), 60'000);
}

void TestTrendsWindow::spansFollowTheNewest_data()
{
    QTest::addColumn<int>("span");
    QTest::addColumn<qint64>("width");
    QTest::newRow("1 min") << int(Span::OneMinute) << qint64(60'000);
    QTest::newRow("10 min") << int(Span::TenMinutes) << qint64(600'000);
    QTest::newRow("1 h") << int(Span::OneHour) << qint64(3'600'000);
    QTest::newRow("everything") << int(Span::Everything) << qint64(7'199'980);
}

void TestTrendsWindow::spansFollowTheNewest()
{
    QFETCH(int, span);
    QFETCH(qint64, width);
    ReadingHistory history;
    SyntheticRun::feed(history, 0, 7'200'000);
    TrendsWindow window(history);
    window.show();
    window.pause();
    window.setSpan(Span(span));
    QVERIFY(!window.view().isFollowing()); // choosing a span in code does not follow
    window.follow();
    QCOMPARE(window.plotArea()->drawnRange().toMs, history.lastMs());
    QCOMPARE(qint64(window.plotArea()->drawnRange().width()), width);
}

void TestTrendsWindow::mouseZoomsPansAndFits()
{
    ReadingHistory history;
    SyntheticRun::feed(history, 0, 600'000);
    TrendsWindow window(history);
    window.setSpan(Span::Everything);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    TrendPlotArea& plots = *window.plotArea();
    const TimeRange all = plots.drawnRange();

    // The wheel zooms in about the pointer and pauses.
    const QPoint middle = inPlots(plots, 0.5);
    QWheelEvent wheel(middle, plots.mapToGlobal(middle), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&plots, &wheel);
    QVERIFY(!window.view().isFollowing());
    const TimeRange zoomed = plots.drawnRange();
    QVERIFY(zoomed.width() < all.width() * 0.85);
    QVERIFY(zoomed.fromMs > all.fromMs && zoomed.toMs < all.toMs);

    // Dragging right shows what is earlier, by as much as the pointer moved.
    QTest::mousePress(&plots, Qt::LeftButton, Qt::NoModifier, inPlots(plots, 0.5));
    QTest::mouseMove(&plots, inPlots(plots, 0.75));
    QTest::mouseRelease(&plots, Qt::LeftButton, Qt::NoModifier, inPlots(plots, 0.75));
    const TimeRange panned = plots.drawnRange();
    QCOMPARE(panned.width(), zoomed.width());
    QVERIFY(std::abs((zoomed.fromMs - panned.fromMs) - zoomed.width() / 4) < zoomed.width() / 50);

    // A double-click fits the whole run.
    QTest::mouseDClick(&plots, Qt::LeftButton, Qt::NoModifier, middle);
    QCOMPARE(plots.drawnRange(), (TimeRange{history.firstMs(), history.lastMs()}));
    QVERIFY(!window.view().isFollowing());
}

void TestTrendsWindow::shiftDragShowsStatistics()
{
    ReadingHistory history;
    SyntheticRun::feed(history, 0, 600'000);
    TrendsWindow window(history);
    window.setSpan(Span::Everything);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    TrendPlotArea& plots = *window.plotArea();
    QVERIFY(!window.statistics()->hasStatistics());

    QTest::mousePress(&plots, Qt::LeftButton, Qt::ShiftModifier, inPlots(plots, 0.25));
    QTest::mouseMove(&plots, inPlots(plots, 0.5));
    QTest::mouseRelease(&plots, Qt::LeftButton, Qt::ShiftModifier, inPlots(plots, 0.5));
    QVERIFY(window.statistics()->hasStatistics());
    // The view did not move: Shift+drag selects, it does not pan.
    QCOMPARE(plots.drawnRange(), (TimeRange{history.firstMs(), history.lastMs()}));

    const std::int64_t from = plots.timeAt(inPlots(plots, 0.25).x());
    const std::int64_t to = plots.timeAt(inPlots(plots, 0.5).x());
    const RangeStatistics expected = rangeStatistics(history, from, to);
    QCOMPARE(window.statistics()->tsv(), statisticsTsv(expected, history.firstMs()));
    QTableWidget* table = window.statistics()->table();
    QCOMPARE(table->rowCount(), 7);
    QCOMPARE(table->item(0, 0)->text(), QStringLiteral("etCO2 [mmHg]"));
    QCOMPARE(table->item(0, 1)->text(), QString::number(expected.rows[0].count));
    QVERIFY(expected.rows[0].count > 250); // a quarter of ten minutes at 2 values a second

    window.statistics()->findChild<QPushButton*>(QStringLiteral("statisticsCopy"))->click();
    QCOMPARE(QGuiApplication::clipboard()->text(), window.statistics()->tsv());

    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("stats.csv"));
    QCOMPARE(window.statistics()->saveCsv(csv), QString());
    QFile file(csv);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(file.readAll()), statisticsCsv(expected, history.firstMs()));
    QVERIFY(!window.statistics()->saveCsv(dir.filePath(QStringLiteral("no/such/dir/s.csv"))).isEmpty());
}

void TestTrendsWindow::crosshairReadsEveryPlot()
{
    ReadingHistory history;
    SyntheticRun::feed(history, 0, 60'000);
    TrendsWindow window(history);
    window.setSpan(Span::Everything);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy cursor(&window, &TrendsWindow::cursorTimeChanged);
    QTest::mouseMove(window.plotArea(), inPlots(*window.plotArea(), 0.5));
    QTRY_VERIFY(!cursor.isEmpty());
    const QString text = window.cursorReadout()->text();
    const std::int64_t t = cursor.last().first().value<std::optional<std::int64_t>>().value();
    QCOMPARE(text, window.readoutAt(t));
    const auto et = history.valueAt(Readout::Etco2, t);
    QVERIFY(text.contains(QStringLiteral("etCO2 %1 mmHg").arg(QLocale().toString(et->value / 10.0, 'f', 1))));
    QVERIFY(text.contains(QStringLiteral("Press. %1 mmHg").arg(history.valueAt(Readout::Pressure, t)->value)));
    // Before the first reading nothing is read.
    QVERIFY(window.readoutAt(-1000).contains(QStringLiteral("etCO2 \u2013")));
}

void TestTrendsWindow::images_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("start");
    QTest::newRow("PNG") << "t.png" << QByteArray("\x89PNG");
    QTest::newRow("SVG") << "t.svg" << QByteArray("<?xml");
    QTest::newRow("PDF") << "t.pdf" << QByteArray("%PDF");
}

void TestTrendsWindow::images()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, start);
    ReadingHistory history;
    SyntheticRun::feed(history, 0, 300'000);
    history.markerSet(QStringLiteral("5 % CO2 on"), 100'000);
    TrendsWindow window(history);
    window.setSpan(Span::Everything);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    QCOMPARE(window.saveImage(path), QString());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.startsWith(start));
    if (name.endsWith(QLatin1String(".png"))) {
        const QImage image(path);
        QCOMPARE(image.size(), window.plotArea()->size());
    } else if (name.endsWith(QLatin1String(".pdf")) && !QStandardPaths::findExecutable("pdftotext").isEmpty()) {
        // The title, the units and the marker are in the document's text.
        QProcess pdftotext;
        pdftotext.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
        QVERIFY(pdftotext.waitForFinished(60'000));
        const QString text = QString::fromUtf8(pdftotext.readAllStandardOutput());
        QVERIFY2(text.contains(QStringLiteral("Talvo_to_pc trends")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("0:00:00 to 0:04:59")));
        QVERIFY(text.contains(QStringLiteral("[mmHg]")));
        QVERIFY(text.contains(QStringLiteral("5 % CO2 on")));
    }
    // The title row is gone from the window again.
    QCOMPARE(window.plotArea()->plotLayout()->rowCount(), 7);
    QVERIFY(!window.saveImage(dir.filePath(QStringLiteral("t.bmp"))).isEmpty());
}

void TestTrendsWindow::plotsShownAreRemembered()
{
    ReadingHistory history;
    SyntheticRun::feed(history, 0, 10'000);
    {
        TrendsWindow window(history);
        window.findChild<QAction*>(QStringLiteral("plot_flow"))->trigger();
        window.findChild<QAction*>(QStringLiteral("plot_waveform"))->trigger();
        window.setSpan(Span::OneHour);
        QCOMPARE(window.plotArea()->plotRects().size(), 5u);
    }
    TrendsWindow again(history);
    QCOMPARE(again.plotArea()->plotRects().size(), 5u);
    QVERIFY(!again.plotArea()->shownPlots()[3]);
    QVERIFY(!again.plotArea()->waveformShown());
    QVERIFY(!again.findChild<QAction*>(QStringLiteral("plot_flow"))->isChecked());
    QCOMPARE(again.view().span(), Span::OneHour);
}

// Each plot's legend names its series in their colours; a click hides one
// and another shows it again.
void TestTrendsWindow::legendTogglesEachSeries()
{
    WholeRunShown run;
    QVERIFY(run.drawn());
    TrendPlotArea& plots = *run.window->plotArea();
    const std::vector<QCPItemText*> legend = plots.legendOf(0);
    QCOMPARE(legend.size(), 3u); // the waveform, etCO2, inCO2
    QVERIFY(legend[1]->text().endsWith(QStringLiteral("etCO2")));
    QCOMPARE(legend[1]->color().rgb(), QColor(0xFF8000).rgb());
    QCPGraph* etco2 = plots.plotRects().front()->graphs().front();
    QVERIFY(etco2->visible());

    const QPoint at = legend[1]->position->pixelPosition().toPoint() + QPoint(8, 6);
    QTest::mouseClick(&plots, Qt::LeftButton, Qt::NoModifier, at);
    QVERIFY(!plots.seriesShown(Readout::Etco2));
    QVERIFY(!etco2->visible());
    QVERIFY(legend[1]->font().strikeOut());
    QVERIFY(plots.seriesShown(Readout::Inco2));
    // The view did not move: a click on the legend is no pan.
    QCOMPARE(plots.drawnRange(), (TimeRange{0, 119'980}));
    QTest::mouseClick(&plots, Qt::LeftButton, Qt::NoModifier, at);
    QVERIFY(plots.seriesShown(Readout::Etco2));
    QVERIFY(etco2->visible());

    // The waveform's entry is the Plots menu's choice.
    const QPoint wave = legend[0]->position->pixelPosition().toPoint() + QPoint(8, 6);
    QTest::mouseClick(&plots, Qt::LeftButton, Qt::NoModifier, wave);
    QVERIFY(!plots.waveformShown());
    QVERIFY(!run.window->findChild<QAction*>(QStringLiteral("plot_waveform"))->isChecked());
}

// The wheel over a plot's y axis zooms that plot's values and locks them;
// the time axis stays; a double-click on the axis fits it again.
void TestTrendsWindow::yAxisZoomsLocksAndFits()
{
    WholeRunShown run;
    QVERIFY(run.drawn());
    TrendPlotArea& plots = *run.window->plotArea();
    const TimeRange time = plots.drawnRange();
    const std::size_t flow = 3;
    QCPAxisRect* rect = plots.plotRects()[flow];
    QCOMPARE(rect->objectName(), QStringLiteral("flow"));
    const QCPRange before = plots.yRange(flow);
    QVERIFY(!plots.yLocked(flow));

    const QPoint onAxis(rect->left() - 10, rect->top() + rect->height() / 2);
    QWheelEvent wheel(onAxis, plots.mapToGlobal(onAxis), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&plots, &wheel);
    QCOMPARE(plots.drawnRange(), time);
    QVERIFY(plots.yLocked(flow));
    const QCPRange zoomed = plots.yRange(flow);
    QVERIFY(std::abs(zoomed.size() - before.size() * 0.8) < 1e-6 * before.size());
    // Locked: a redraw keeps it; the other plots still fit.
    plots.draw(TimeRange{0, 30'000});
    QCOMPARE(plots.yRange(flow), zoomed);
    QVERIFY(!plots.yLocked(0));

    QTest::mouseDClick(&plots, Qt::LeftButton, Qt::NoModifier, onAxis);
    QVERIFY(!plots.yLocked(flow));
    QCOMPARE(plots.drawnRange(), (TimeRange{0, 30'000})); // not a fit of the time axis
    plots.setYLocked(flow, true);
    QVERIFY(plots.yLocked(flow));
}

// Whole-number readouts get whole-number ticks; a readout wavering by one
// unit is drawn on a range of at least a twentieth of its usual one.
void TestTrendsWindow::ticksAndLeastRange()
{
    ReadingHistory history;
    for (int i = 0; i < 120; ++i) {
        history.reading({Readout::Respiration, 15, i * 500});
        history.reading({Readout::Flowrate, 99 + i % 3, i * 500});
        history.reading({Readout::Etco2, 380, i * 500});
    }
    TrendsWindow window(history);
    window.setSpan(Span::Everything);
    window.resize(900, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    TrendPlotArea& plots = *window.plotArea();
    plots.draw(plots.drawnRange());
    const auto rects = plots.plotRects();
    for (std::size_t i : {std::size_t(1), std::size_t(3)}) { // respiration, flow
        QCPAxis* y = rects[i]->axis(QCPAxis::atLeft);
        const QVector<double> ticks = y->tickVector();
        QVERIFY2(!ticks.isEmpty(), qPrintable(rects[i]->objectName()));
        for (double t : ticks)
            QVERIFY2(t == std::round(t), qPrintable(QStringLiteral("%1: tick %2").arg(rects[i]->objectName()).arg(t)));
    }
    QVERIFY(plots.yRange(3).size() >= 10.0); // flow: 200 ml/min usual range
    QVERIFY(plots.yRange(1).size() >= 3.0); // respiration: 60 bpm
    QVERIFY(plots.yRange(0).size() >= 4.0); // CO2: 80 mmHg
}

void TestTrendsWindow::keysWorkWhereverTheFocusIs_data()
{
    QTest::addColumn<QString>("focus");
    QTest::newRow("plots") << "trendPlots";
    QTest::newRow("statistics table") << "statisticsTable";
    QTest::newRow("measure button") << "measureButton";
    QTest::newRow("measurement kind") << "measurementKind";
}

// Space, End, M, +, -, Left, Right and Escape act on the window wherever its
// focus is, unless a text field takes the key.
void TestTrendsWindow::keysWorkWhereverTheFocusIs()
{
    QFETCH(QString, focus);
    ReadingHistory history;
    SyntheticRun::feed(history, 0, 600'000);
    TrendsWindow window(history);
    attachMeasurementsPanel(window, history, {[] { return ReportContent(); }, QString()});
    window.setSpan(Span::Everything);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.selectRange(100'000, 200'000);
    QWidget* target = nullptr;
    if (focus == QLatin1String("statisticsTable"))
        target = window.statistics()->table();
    else if (focus == QLatin1String("measureButton"))
        target = window.findChild<MeasurementsPanel*>()->findChild<QPushButton*>(QStringLiteral("measureButton"));
    else if (focus == QLatin1String("measurementKind"))
        target = window.findChild<MeasurementsPanel*>()->findChild<QComboBox*>(QStringLiteral("measurementKind"));
    else
        target = window.plotArea();
    QVERIFY(target);
    target->setFocusPolicy(Qt::StrongFocus);
    window.activateWindow();
    target->setFocus();
    QTRY_VERIFY(target->hasFocus());

    QVERIFY(window.view().isFollowing());
    QTest::keyClick(target, Qt::Key_Space);
    QVERIFY(!window.view().isFollowing());
    QTest::keyClick(target, Qt::Key_End);
    QVERIFY(window.view().isFollowing());

    window.fitAll();
    const TimeRange all = window.plotArea()->drawnRange();
    QTest::keyClick(target, Qt::Key_Plus);
    const TimeRange zoomed = window.plotArea()->drawnRange();
    QVERIFY(zoomed.width() < all.width() * 0.85);
    QTest::keyClick(target, Qt::Key_Left);
    const TimeRange left = window.plotArea()->drawnRange();
    QCOMPARE(left.width(), zoomed.width());
    QVERIFY(left.fromMs < zoomed.fromMs);
    QTest::keyClick(target, Qt::Key_Right);
    QTest::keyClick(target, Qt::Key_Right);
    QVERIFY(window.plotArea()->drawnRange().fromMs > zoomed.fromMs);
    QTest::keyClick(target, Qt::Key_Minus);
    QVERIFY(window.plotArea()->drawnRange().width() > zoomed.width());

    QSignalSpy marker(&window, &TrendsWindow::markerRequested);
    QTest::keyClick(target, Qt::Key_M);
    QCOMPARE(marker.count(), 1);

    QVERIFY(window.statistics()->hasStatistics());
    QTest::keyClick(target, Qt::Key_Escape);
    QVERIFY(!window.statistics()->hasStatistics());
    QVERIFY(window.findChild<MeasurementsPanel*>()->rangeText().contains(QStringLiteral("whole run")));

    // A text field keeps its keys.
    auto* field = window.findChild<MeasurementsPanel*>()->findChild<QDoubleSpinBox*>();
    QVERIFY(field);
    field->setFocus();
    QTRY_VERIFY(field->hasFocus());
    const TimeRange shown = window.plotArea()->drawnRange();
    QTest::keyClick(field, Qt::Key_Left);
    QTest::keyClick(field, Qt::Key_M);
    QCOMPARE(window.plotArea()->drawnRange(), shown);
    QCOMPARE(marker.count(), 1);
}

// With fresh settings the window fits a 1024 x 768 screen with its panel:
// plots readable, the statistics, the crosshair's line and the panel's
// columns inside the window.
void TestTrendsWindow::fitsASmallScreen()
{
    ReadingHistory history;
    SyntheticRun::feed(history, 0, 300'000);
    TrendsWindow window(history);
    attachMeasurementsPanel(window, history, {[] { return ReportContent(); }, QString()});
    QVERIFY(window.minimumSizeHint().width() <= 1024 - 16);
    QVERIFY(window.minimumSizeHint().height() <= 768 - 40);
    QVERIFY(window.width() <= 1100 && window.height() <= 820);
    window.resize(1024 - 16, 768 - 40);
    window.setSpan(Span::Everything);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.selectRange(60'000, 120'000);
    moveOver(*window.plotArea(), inPlots(*window.plotArea(), 0.35));
    QVERIFY(!window.cursorReadout()->text().isEmpty());
    QCoreApplication::processEvents();
    const QRect inside = window.rect();
    for (QCPAxisRect* rect : window.plotArea()->plotRects())
        QVERIFY2(rect->height() >= TrendPlotArea::kMinPlotHeight, // four ticks, no overlap
                 qPrintable(QStringLiteral("%1: %2 px").arg(rect->objectName()).arg(rect->height())));
    const auto within = [&](QWidget* w) {
        const QRect r(w->mapTo(&window, QPoint(0, 0)), w->size());
        return w->isVisible() && r.height() > 0 && inside.contains(r);
    };
    QVERIFY(within(window.cursorReadout()));
    QVERIFY(within(window.statistics()->table()));
    QVERIFY(window.statistics()->table()->height() > 60);
    auto* panel = window.findChild<MeasurementsPanel*>();
    QVERIFY(within(panel));
    QVERIFY(panel->width() >= panel->minimumSizeHint().width());
}

// Cursors A and B: their times, the time between them and each readout's
// change; the crosshair's values stand beside it on each plot.
void TestTrendsWindow::cursorsReadTheDifference()
{
    ReadingHistory history;
    SyntheticRun::feed(history, 0, 60'000);
    TrendsWindow window(history);
    window.setSpan(Span::Everything);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    TrendPlotArea& plots = *window.plotArea();
    plots.setCursorA(10'000);
    QCOMPARE(window.cursorDifferenceText(), QStringLiteral("A 0:00:10.000"));
    plots.setCursorB(17'655);
    const QString text = window.cursorDifference()->text();
    QVERIFY2(text.startsWith(QStringLiteral("A 0:00:10.000   B 0:00:17.655   \u0394t 7.655 s")), qPrintable(text));
    const double d
        = (history.valueAt(Readout::Etco2, 17'655)->value - history.valueAt(Readout::Etco2, 10'000)->value) / 10.0;
    QVERIFY2(text.contains(QStringLiteral("\u0394etCO2 %1%2 mmHg")
                               .arg(d > 0 ? QStringLiteral("+") : QString(), QLocale().toString(d, 'f', 1))),
             qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("ml/min")));

    moveOver(plots, inPlots(plots, 0.45));
    QVERIFY(plots.crosshair().has_value());
    const std::int64_t t = *plots.crosshair();
    QCPItemText* label = plots.valueLabels().front();
    QVERIFY(label->visible());
    QVERIFY2(
        label->text().contains(QStringLiteral("etCO2 %1")
                                   .arg(QLocale().toString(history.valueAt(Readout::Etco2, t)->value / 10.0, 'f', 1))),
        qPrintable(label->text()));
}

// Copy Image, Save Image at a chosen size, and the visible data as CSV.
void TestTrendsWindow::copiesAndExportsWhatIsShown()
{
    ReadingHistory history;
    history.reading({Readout::Etco2, 385, 1000});
    history.reading({Readout::Flowrate, 150, 1500});
    history.waveform({372, 1520});
    history.reading({Readout::Etco2, 390, 9000});
    history.reading({Readout::Etco2, 400, 30'000});
    TrendsWindow window(history);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.view().show(TimeRange{1000, 10'000});
    window.refresh();

    window.copyImage();
    const QImage copied = QGuiApplication::clipboard()->image();
    QCOMPARE(copied.size(), window.plotArea()->size() * window.plotArea()->devicePixelRatio());

    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("sized.png"));
    QCOMPARE(window.saveImage(png, QSize(1600, 500)), QString());
    QCOMPARE(QImage(png).size(), QSize(1600, 500));

    const QString csv = dir.filePath(QStringLiteral("visible.csv"));
    QCOMPARE(window.exportVisibleData(csv), QString());
    QFile file(csv);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(file.readAll()),
             QStringLiteral("elapsed,seconds,series,value,unit\r\n"
                            "0:00:00.000,0.000,etco2,38.5,mmHg\r\n"
                            "0:00:00.500,0.500,flow,150,ml/min\r\n"
                            "0:00:00.520,0.520,waveform,37.2,mmHg\r\n"
                            "0:00:08.000,8.000,etco2,39.0,mmHg\r\n"));
    QVERIFY(!window.exportVisibleData(dir.filePath(QStringLiteral("no/such/dir/v.csv"))).isEmpty());
}

// A marker near the right edge has its label to the left of its line, whole.
void TestTrendsWindow::markerLabelsStayInside()
{
    ReadingHistory history;
    SyntheticRun::feed(history, 0, 60'000);
    history.markerSet(QStringLiteral("a long marker text at the very end"), 59'900);
    TrendsWindow window(history);
    window.setSpan(Span::Everything);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    TrendPlotArea& plots = *window.plotArea();
    plots.draw(TimeRange{0, 60'000});
    QCPItemText* label = nullptr;
    for (int i = 0; i < plots.itemCount(); ++i) {
        auto* t = qobject_cast<QCPItemText*>(plots.item(i));
        if (t && t->text() == QLatin1String("a long marker text at the very end"))
            label = t;
    }
    QVERIFY(label);
    QCPAxisRect* events = plots.axisRect(0);
    QVERIFY2(label->right->pixelPosition().x() <= events->right() + 1,
             qPrintable(QStringLiteral("%1 > %2").arg(label->right->pixelPosition().x()).arg(events->right())));
    QVERIFY(label->left->pixelPosition().x() >= events->left());
}

QTEST_MAIN(TestTrendsWindow)
#include "test_trends_window.moc"
