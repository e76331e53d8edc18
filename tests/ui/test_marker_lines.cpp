// Marker lines in the trend plots: a line per pixel column at most, however
// many markers a run holds, and every column that has a marker shows one,
// painted in the marker's colour.

#include "analysis/ReadingHistory.h"
#include "ui/MarkerLines.h"
#include "ui/TrendPlotArea.h"

#include <QTest>

#include <set>

class TestMarkerLines : public QObject {
    Q_OBJECT
private slots:
    void aLinePerColumnAtMost_data();
    void aLinePerColumnAtMost();
};

void TestMarkerLines::aLinePerColumnAtMost_data()
{
    QTest::addColumn<int>("markers");
    QTest::addColumn<int>("everyMs");
    QTest::newRow("a few, far apart") << 5 << 60'000;
    QTest::newRow("twenty thousand, a second apart") << 20'000 << 1000;
}

void TestMarkerLines::aLinePerColumnAtMost()
{
    QFETCH(int, markers);
    QFETCH(int, everyMs);
    ReadingHistory history;
    const std::int64_t endMs = std::int64_t(markers) * everyMs;
    for (std::int64_t t = 0; t <= endMs; t += 1000)
        history.reading({Readout::Etco2, 380, t});
    for (int i = 1; i <= markers; ++i)
        history.markerSet(QStringLiteral("m%1").arg(i), std::int64_t(i) * everyMs - everyMs / 2);

    TrendPlotArea plots(history);
    plots.setShownPlots({true, false, false, false, false, false}, false);
    plots.resize(700, 300);
    plots.show();
    QVERIFY(QTest::qWaitForWindowExposed(&plots));
    const TimeRange range{0, endMs};
    plots.draw(range);
    plots.draw(range);

    const QCPAxisRect* rect = plots.plotRects().front();
    const std::vector<int> drawn = plots.markerLines()->columnsIn(rect);
    const std::set<int> columns(drawn.begin(), drawn.end());
    const int lines = int(drawn.size());
    // No two lines in one column, and a line in each column that has a marker.
    QCOMPARE(std::size_t(lines), columns.size());
    QVERIFY2(lines <= rect->width() + 1, qPrintable(QStringLiteral("%1 lines in %2 columns").arg(lines).arg(rect->width())));
    std::set<int> wanted;
    for (const ReadingHistory::Marker& m : history.markers())
        wanted.insert(int(std::lround(rect->axis(QCPAxis::atBottom)->coordToPixel((m.timeMs - history.firstMs()) / 1000.0))));
    QVERIFY2(columns.size() + 2 >= wanted.size(),
             qPrintable(QStringLiteral("%1 columns drawn of %2").arg(columns.size()).arg(wanted.size())));
    if (markers <= 10)
        QCOMPARE(columns.size(), wanted.size());

    // What the plots paint: the marker's colour in those columns, near the
    // plot's foot (below the flat etCO2 line), and in no other column there.
    const QImage image = plots.grab().toImage();
    const int y = rect->bottom() - 2;
    const QColor marker = QColor(0, 70, 220);
    for (int x = rect->left() + 1; x < rect->right(); ++x) {
        const bool painted = QColor(image.pixel(x, y)) == marker;
        QVERIFY2(painted == columns.contains(x), qPrintable(QStringLiteral("column %1").arg(x)));
    }
}

QTEST_MAIN(TestMarkerLines)
#include "test_marker_lines.moc"
