// The sweeping chart, checked on the pixels of its drawing. Every expectation
// is computed from the chart's own W, H and unit-to-pixel mapping, so the
// same test holds on a 96 dpi screen and on a scaled one.

#include "ui/Colours.h"
#include "ui/Twips.h"
#include "ui/WaveformChart.h"

#include <QTest>

class TestWaveformChart : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void scale();
    void gridRows();
    void firstSampleDrawsNothing();
    void secondSampleDrawsCurveFromFirst();
    void wrapStartsFromSampleAtOne();
    void zeroHasNoFill();
    void valueAboveTopIsClipped();
    void gridIsWipedAheadAndRestored();
    void gridSurvivesFullSweep();
    void paintShowsDrawing();

private:
    QRgb pixel(int x, int y) const { return chart->image().pixel(x, y); }
    bool columnHas(int dx, QRgb colour) const;
    void plot(std::initializer_list<int> values);
    // Sample values with distinct y so a segment's ends can be told apart.
    WaveformChart* chart = nullptr;
};

namespace {
const QRgb kOrange = colours::orange.rgb();
const QRgb kBlack = colours::black.rgb();
const QRgb kGrey = colours::grey.rgb();
} // namespace

void TestWaveformChart::init()
{
    chart = new WaveformChart;
    chart->setGeometry(twipsRect(120, 2040, 8892, 2652));
    chart->DrawGrid();
}

void TestWaveformChart::cleanup()
{
    delete chart;
    chart = nullptr;
}

bool TestWaveformChart::columnHas(int dx, QRgb colour) const
{
    for (int y = 0; y < chart->image().height(); ++y) {
        if (pixel(dx, y) == colour)
            return true;
    }
    return false;
}

void TestWaveformChart::plot(std::initializer_list<int> values)
{
    for (int v : values)
        chart->PlotSample(v);
}

void TestWaveformChart::scale()
{
    // W and H follow the client region inside the 2-pixel sunken border.
    const QSize client = chart->contentsRect().size();
    QCOMPARE(chart->W(), client.width() * 15.0 / 12.0);
    QCOMPARE(chart->H(), client.height() * 15.0 / 32.55);
    QVERIFY(std::abs(chart->W() - 737) < 2);
    QVERIFY(std::abs(chart->H() - 80) < 1);
    QCOMPARE(chart->image().size(), client * chart->devicePixelRatioF());
}

void TestWaveformChart::gridRows()
{
    const double h = chart->H();
    for (int x = 0; x <= 40; ++x) {
        for (int row : {20, 40, 60}) {
            if (x % 4 == 0)
                QCOMPARE(pixel(chart->deviceX(x), chart->deviceY(h - row)), kGrey);
        }
        for (int row : {10, 30, 50, 70}) {
            if (x % 2 == 0)
                QCOMPARE(pixel(chart->deviceX(x), chart->deviceY(h - row)), kGrey);
        }
    }
    // Between the rows there is background.
    QCOMPARE(pixel(chart->deviceX(4), chart->deviceY(h - 15)), chart->backgroundColour().rgb());
}

void TestWaveformChart::firstSampleDrawsNothing()
{
    plot({50});
    QCOMPARE(chart->SweepX(), 1);
    QCOMPARE(chart->LastY(), 30);
    QVERIFY(!columnHas(chart->deviceX(1), kOrange));
    QVERIFY(!columnHas(chart->deviceX(1), kBlack));
}

void TestWaveformChart::secondSampleDrawsCurveFromFirst()
{
    plot({50, 20});
    QCOMPARE(chart->SweepX(), 2);
    QCOMPARE(chart->LastY(), 60);
    // The segment runs from (1, 30) to (2, 60).
    QCOMPARE(pixel(chart->deviceX(1), chart->deviceY(30)), kBlack);
    QCOMPARE(pixel(chart->deviceX(2), chart->deviceY(60)), kBlack);
    // The fill runs from 80 (clipped at the bottom edge) up to the curve.
    const int dx = chart->deviceX(2);
    QCOMPARE(pixel(dx, chart->image().height() - 1), kOrange);
    QCOMPARE(pixel(dx, chart->deviceY(61)), kOrange);
    QVERIFY(pixel(dx, chart->deviceY(58)) != kOrange);
}

void TestWaveformChart::wrapStartsFromSampleAtOne()
{
    // Fill the whole sweep with a tall curve, then wrap.
    while (chart->SweepX() < chart->W())
        chart->PlotSample(70);
    const int last = chart->SweepX();
    QVERIFY(last >= chart->W());
    chart->PlotSample(40); // x = 0
    QCOMPARE(chart->SweepX(), 0);
    chart->PlotSample(25); // x = 1: y = 55
    QCOMPARE(chart->SweepX(), 1);
    // Columns 0 and 1 get no fill and no curve.
    for (int x : {0, 1}) {
        QVERIFY(!columnHas(chart->deviceX(x), kOrange));
        QVERIFY(!columnHas(chart->deviceX(x), kBlack));
    }
    chart->PlotSample(10); // x = 2: y = 70, segment from (1, 55)
    QCOMPARE(pixel(chart->deviceX(1), chart->deviceY(55)), kBlack);
    QCOMPARE(pixel(chart->deviceX(2), chart->deviceY(70)), kBlack);
}

void TestWaveformChart::zeroHasNoFill()
{
    plot({0, 0, 0});
    const int dx = chart->deviceX(3);
    // y = 80 lies on (or below) the bottom edge: no fill height.
    for (int y = 0; y < chart->deviceY(80) && y < chart->image().height(); ++y) {
        if (y != chart->deviceY(80))
            QVERIFY2(pixel(dx, y) != kOrange, qPrintable(QString::number(y)));
    }
}

void TestWaveformChart::valueAboveTopIsClipped()
{
    plot({102, 102, 102});
    QCOMPARE(chart->LastY(), -22);
    const int dx = chart->deviceX(3);
    // Fill and curve run to the top edge and are cut off there.
    QVERIFY(pixel(dx, 0) == kOrange || pixel(dx, 0) == kBlack);
    QCOMPARE(pixel(dx, chart->image().height() / 2), kOrange);
}

void TestWaveformChart::gridIsWipedAheadAndRestored()
{
    const double h = chart->H();
    // Stop with the cursor two columns before a column that carries every row's dot.
    while (chart->SweepX() != 6)
        chart->PlotSample(0);
    const int ahead = chart->deviceX(7);
    for (int row : {10, 20, 30, 40, 50, 60, 70}) {
        QCOMPARE(pixel(ahead, chart->deviceY(h - row)), chart->backgroundColour().rgb());
        QCOMPARE(pixel(ahead + 1, chart->deviceY(h - row)), chart->backgroundColour().rgb());
    }
    chart->PlotSample(0); // 7
    chart->PlotSample(0); // 8: its dots come back
    for (int row : {10, 20, 30, 40, 50, 60, 70})
        QCOMPARE(pixel(chart->deviceX(8), chart->deviceY(h - row)), kGrey);
}

void TestWaveformChart::gridSurvivesFullSweep()
{
    const double h = chart->H();
    const int total = 2 * (static_cast<int>(chart->W()) + 2) + 10;
    for (int i = 0; i < total; ++i)
        chart->PlotSample(0);
    const int barLeft = chart->deviceX(chart->SweepX() + 1);
    for (int x = 0; x <= static_cast<int>(std::nearbyint(chart->W())); x += 2) {
        const int dx = chart->deviceX(x);
        if (dx >= chart->image().width())
            break; // the last grid column may lie past the edge
        if (dx >= barLeft && dx <= barLeft + 1)
            continue; // just wiped, ahead of the cursor
        for (int row : {10, 30, 50, 70})
            QVERIFY2(pixel(dx, chart->deviceY(h - row)) == kGrey,
                     qPrintable(QStringLiteral("x %1 row %2").arg(x).arg(row)));
        if (x % 4 == 0) {
            for (int row : {20, 40, 60})
                QVERIFY2(pixel(dx, chart->deviceY(h - row)) == kGrey,
                         qPrintable(QStringLiteral("x %1 row %2").arg(x).arg(row)));
        }
    }
}

void TestWaveformChart::paintShowsDrawing()
{
    // What the widget paints is the drawing itself, border around it.
    plot({50, 50, 50, 50});
    chart->show();
    QVERIFY(QTest::qWaitForWindowExposed(chart));
    const QImage shot = chart->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect area = chart->contentsRect();
    const double scale = chart->devicePixelRatioF();
    const QPoint fill(static_cast<int>(area.left() * scale) + chart->deviceX(3),
                      static_cast<int>(area.top() * scale) + chart->deviceY(79));
    QCOMPARE(QColor(shot.pixel(fill)), colours::orange);
}

QTEST_MAIN(TestWaveformChart)
#include "test_waveform_chart.moc"
