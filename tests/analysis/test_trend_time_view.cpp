// Which stretch the trends show: following with a span, paused, zoomed,
// panned and fitted; and how often a live view redraws.

#include "analysis/TrendTimeView.h"

#include <QTest>

using Span = TrendTimeView::Span;

// One slot per rule; each builds its own TrendTimeView, so nothing carries over from one slot to
// the next.
class TestTrendTimeView : public QObject {
    Q_OBJECT
private slots:
    void following_data();
    void following();
    void pauseFreezesWhileDataGrows();
    void zoomPanFitPause();
    void narrowestView();
    void refreshPacing_data();
    void refreshPacing();
};

// Rows give a span, the first and last data times in ms, and the range expected back. Short data
// grows from first (5000 to 5000 + 60000). Longer data ends at last and starts one span earlier,
// as 120000 − 60000 = 60000.
void TestTrendTimeView::following_data()
{
    QTest::addColumn<int>("span");
    QTest::addColumn<qint64>("first");
    QTest::addColumn<qint64>("last");
    QTest::addColumn<qint64>("from");
    QTest::addColumn<qint64>("to");
    QTest::newRow("1 min, 10 s of data: grows from the left")
        << int(Span::OneMinute) << qint64(5000) << qint64(15000) << qint64(5000) << qint64(65000);
    QTest::newRow("1 min, 2 min of data: the last minute")
        << int(Span::OneMinute) << qint64(0) << qint64(120000) << qint64(60000) << qint64(120000);
    QTest::newRow("10 min") << int(Span::TenMinutes) << qint64(0) << qint64(3'600'000) << qint64(3'000'000)
                            << qint64(3'600'000);
    QTest::newRow("1 h") << int(Span::OneHour) << qint64(0) << qint64(86'400'000) << qint64(82'800'000)
                         << qint64(86'400'000);
    QTest::newRow("everything") << int(Span::Everything) << qint64(1000) << qint64(86'400'000) << qint64(1000)
                                << qint64(86'400'000);
    QTest::newRow("everything of nothing yet")
        << int(Span::Everything) << qint64(1000) << qint64(1000) << qint64(1000) << qint64(1100);
}

void TestTrendTimeView::following()
{
    QFETCH(int, span);
    QFETCH(qint64, first);
    QFETCH(qint64, last);
    TrendTimeView view;
    view.setSpan(Span(span));
    // Setting a span alone leaves the view following the data.
    QVERIFY(view.isFollowing());
    const TimeRange r = view.range(first, last);
    QTEST(qint64(r.fromMs), "from");
    QTEST(qint64(r.toMs), "to");
}

void TestTrendTimeView::pauseFreezesWhileDataGrows()
{
    TrendTimeView view;
    view.setSpan(Span::OneMinute);
    // Paused at data 0 to 100000, the view freezes on that last minute, [40000, 100000]. After
    // follow() it tracks the newer end again: 500000 − 60000 = 440000.
    view.pause(0, 100'000);
    const TimeRange frozen{40'000, 100'000};
    QCOMPARE(view.range(0, 100'000), frozen);
    QCOMPARE(view.range(0, 500'000), frozen);
    view.pause(0, 600'000); // pausing again keeps the view
    QCOMPARE(view.range(0, 600'000), frozen);
    view.follow();
    QCOMPARE(view.range(0, 500'000), (TimeRange{440'000, 500'000}));
}

void TestTrendTimeView::zoomPanFitPause()
{
    TrendTimeView view;
    view.setSpan(Span::OneMinute);
    // A zoom keeps the anchor where it was. Factor 0.5 about 90000 on the followed [60000, 120000]
    // gives 90000 − 15000 and 90000 + 15000. Any zoom stops following.
    view.zoom(0.5, 90'000, 0, 120'000); // [60 s, 120 s] about 90 s
    QVERIFY(!view.isFollowing());
    QCOMPARE(view.range(0, 999'999), (TimeRange{75'000, 105'000}));
    // Factor 2 about 75000 keeps the left edge and doubles the 30000 width to 60000.
    view.zoom(2, 75'000, 0, 999'999); // out again about its left edge
    QCOMPARE(view.range(0, 999'999), (TimeRange{75'000, 135'000}));
    view.pan(-5000, 0, 999'999);
    QCOMPARE(view.range(0, 999'999), (TimeRange{70'000, 130'000}));
    view.follow();
    view.pan(1000, 0, 120'000); // panning while following starts from the followed view
    // The followed last minute of 0 to 120000, [60000, 120000], moved 1000 ms later.
    QCOMPARE(view.range(0, 120'000), (TimeRange{61'000, 121'000}));
    view.fit(2000, 999'999);
    QCOMPARE(view.range(0, 5'000'000), (TimeRange{2000, 999'999}));
    view.show({30, 10});
    // The row expects show({30, 10}) to give [−30, 70]: a 100 ms range about 20, the middle of 30
    // and 10.
    QCOMPARE(view.range(0, 1), (TimeRange{-30, 70}));
}

void TestTrendTimeView::narrowestView()
{
    TrendTimeView view;
    // A factor near zero would shrink the width below kMinWidthMs, so the width is held at that
    // floor, even when the data (0 to 0) has no width.
    view.zoom(1e-9, 50'000, 0, 600'000);
    QCOMPARE(view.range(0, 0).width(), TrendTimeView::kMinWidthMs);
    view.zoom(0, 1, 0, 1); // a factor of nothing changes nothing
    QCOMPARE(view.range(0, 0).width(), TrendTimeView::kMinWidthMs);
}

// Expected intervals in ms. At 0.2 ms a redraw and 60 ms a pixel it still waits 100. At 2 ms, half
// a percent gives 2 / 0.005 = 400. An hour gives 3600000 / 1000 = 3600 a pixel. A day's 86400 a
// pixel is held to 5000, as is a view with no pixels.
void TestTrendTimeView::refreshPacing_data()
{
    QTest::addColumn<double>("cost");
    QTest::addColumn<qint64>("width");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("interval");
    QTest::newRow("1 min on 1000 px, cheap: a few a second") << 0.2 << qint64(60'000) << 1000 << 100;
    QTest::newRow("1 min, 2 ms redraws: kept to half a percent") << 2.0 << qint64(60'000) << 1000 << 400;
    QTest::newRow("1 h on 1000 px: a pixel is 3.6 s") << 0.2 << qint64(3'600'000) << 1000 << 3600;
    QTest::newRow("a day: at most 5 s apart") << 0.2 << qint64(86'400'000) << 1000 << 5000;
    QTest::newRow("no width yet") << 0.2 << qint64(60'000) << 0 << 5000;
}

void TestTrendTimeView::refreshPacing()
{
    QFETCH(double, cost);
    QFETCH(qint64, width);
    QFETCH(int, columns);
    QTEST(RefreshPacing::intervalMs(cost, width, columns), "interval");
}

QTEST_GUILESS_MAIN(TestTrendTimeView)
#include "test_trend_time_view.moc"
