// Repaints of live values wait for their frame, but never the values
// themselves: a readout's text is the newest at once, a burst of changes
// costs one paint, and the chart's paint covers every column drawn since the
// last one. No test here measures time; they only wait for the pacer.

#include "ui/ReadoutLabel.h"
#include "ui/RepaintPacer.h"
#include "ui/Twips.h"
#include "ui/WaveformChart.h"

#include <QPaintEvent>
#include <QTest>

namespace {

// Counts the paint events a widget receives and what they cover.
class PaintWatcher : public QObject {
public:
    explicit PaintWatcher(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;
    QRegion painted;
    void reset()
    {
        paints = 0;
        painted = QRegion();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
            painted += static_cast<QPaintEvent*>(event)->region();
        }
        return QObject::eventFilter(watched, event);
    }
};

// Lets every waiting repaint go out and be painted.
bool settle()
{
    if (!QTest::qWaitFor([] { return !RepaintPacer::instance().isWaiting(); }, 5000))
        return false;
    QCoreApplication::processEvents();
    return true;
}

} // namespace

class TestRepaintPacer : public QObject {
    Q_OBJECT
private slots:
    void textIsNewestAtOnce_data();
    void textIsNewestAtOnce();
    void burstOfChangesPaintsOnce();
    void sameTextAsksForNoRepaint();
    void repaintAfterFrameStillComes();
    void chartPaintCoversEveryNewColumn_data();
    void chartPaintCoversEveryNewColumn();
    void deletedWidgetIsLeftOut();
};

void TestRepaintPacer::textIsNewestAtOnce_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("shown");
    QTest::newRow("one value") << QStringList{"38.5"} << "38.5";
    QTest::newRow("several values") << QStringList{"1", "2", "3.5", "40"} << "40";
    QTest::newRow("back to the first") << QStringList{"7", "8", "7"} << "7";
    QTest::newRow("growing text") << QStringList{" ", " R", " Re", " Rea"} << " Rea";
    QTest::newRow("text longer than shown")
        << QStringList{QString(ReadoutLabel::kShownChars + 5, u'x')} << QString(ReadoutLabel::kShownChars, u'x');
    QTest::newRow("cleared") << QStringList{"abc", ""} << "";
}

void TestRepaintPacer::textIsNewestAtOnce()
{
    QFETCH(QStringList, texts);
    QFETCH(QString, shown);
    ReadoutLabel label(QStringLiteral("0"));
    label.resize(80, 30);
    label.show();
    QVERIFY(QTest::qWaitForWindowExposed(&label));
    QVERIFY(settle());
    for (const QString& t : texts) {
        label.setText(t);
        // Whatever the screen shows, the label's text is the one just set.
        QCOMPARE(label.text(), t.left(ReadoutLabel::kShownChars));
    }
    QCOMPARE(label.text(), shown);
    QVERIFY(settle());
    QCOMPARE(label.text(), shown);
}

void TestRepaintPacer::burstOfChangesPaintsOnce()
{
    ReadoutLabel label(QStringLiteral("0"));
    label.resize(80, 30);
    label.show();
    QVERIFY(QTest::qWaitForWindowExposed(&label));
    QVERIFY(settle());
    PaintWatcher watcher(&label);
    for (int i = 1; i <= 500; ++i)
        label.setText(QString::number(i));
    QCOMPARE(watcher.paints, 0);
    QVERIFY(settle());
    QCOMPARE(watcher.paints, 1);
    QVERIFY(watcher.painted.contains(label.rect()));
    QCOMPARE(label.text(), QStringLiteral("500"));
}

void TestRepaintPacer::sameTextAsksForNoRepaint()
{
    ReadoutLabel label(QStringLiteral("12"));
    label.show();
    QVERIFY(QTest::qWaitForWindowExposed(&label));
    QVERIFY(settle());
    label.setText(QStringLiteral("12"));
    QVERIFY(!RepaintPacer::instance().isWaiting());
    // A long text whose shown start is unchanged asks for nothing either.
    const QString start(ReadoutLabel::kShownChars, u's');
    label.setText(start);
    QVERIFY(settle());
    label.setText(start + QStringLiteral("more"));
    QVERIFY(!RepaintPacer::instance().isWaiting());
}

void TestRepaintPacer::repaintAfterFrameStillComes()
{
    // A change right after a frame went out (so, unless the machine stalls,
    // it waits for the next one) is painted without anything else happening.
    ReadoutLabel label(QStringLiteral("0"));
    label.show();
    QVERIFY(QTest::qWaitForWindowExposed(&label));
    label.setText(QStringLiteral("1"));
    QVERIFY(settle());
    PaintWatcher watcher(&label);
    label.setText(QStringLiteral("2"));
    QVERIFY(settle());
    QTRY_COMPARE(watcher.paints, 1);
}

void TestRepaintPacer::chartPaintCoversEveryNewColumn_data()
{
    QTest::addColumn<int>("samples");
    QTest::newRow("one") << 1;
    QTest::newRow("a few") << 5;
    QTest::newRow("across the right edge") << 900; // W is about 737 units
}

void TestRepaintPacer::chartPaintCoversEveryNewColumn()
{
    QFETCH(int, samples);
    WaveformChart chart;
    chart.setGeometry(twipsRect(120, 2040, 8892, 2652));
    chart.DrawGrid();
    chart.show();
    QVERIFY(QTest::qWaitForWindowExposed(&chart));
    for (int i = 0; i < 3; ++i)
        chart.PlotSample(20);
    QVERIFY(settle());
    PaintWatcher watcher(&chart);

    QList<int> columns;
    for (int i = 0; i < samples; ++i) {
        chart.PlotSample(10 + i % 50);
        columns.append(chart.SweepX());
    }
    QVERIFY(settle());
    QCOMPARE(watcher.paints, 1);
    const QRect area = chart.contentsRect();
    const double scale = chart.devicePixelRatioF();
    for (int x : columns) {
        if (chart.deviceX(x) >= chart.image().width())
            continue; // the last column may lie past the edge
        const int logicalX = area.left() + static_cast<int>(chart.deviceX(x) / scale);
        QVERIFY2(watcher.painted.contains(QPoint(logicalX, area.center().y())),
                 qPrintable(QStringLiteral("column %1 not repainted").arg(x)));
    }
}

void TestRepaintPacer::deletedWidgetIsLeftOut()
{
    auto* label = new ReadoutLabel(QStringLiteral("0"));
    label->show();
    QVERIFY(QTest::qWaitForWindowExposed(label));
    label->setText(QStringLiteral("1"));
    QVERIFY(settle());
    // Right after a frame, so the repaint waits for the next one.
    label->setText(QStringLiteral("9"));
    delete label;
    RepaintPacer::instance().flush();
    QVERIFY(!RepaintPacer::instance().isWaiting());
}

QTEST_MAIN(TestRepaintPacer)
#include "test_repaint_pacer.moc"
