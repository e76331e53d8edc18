// The main window fed the way a port feeds it: bytes in chunks of any size,
// one receive notification each. Every byte is decoded in order, each
// readout holds the newest value as soon as its bytes were received, the
// chart has drawn every sample, and the repaints that follow are pooled
// into one paint pass however many values changed.

#include "tests/support/BoardFixture.h"
#include "tests/support/StreamWriter.h"
#include "ui/ReadoutNames.h"

#include "protocol/WireFormat.h"
#include "telemetry/ReadingLog.h"
#include "ui/ReadoutLabel.h"
#include "ui/RepaintPacer.h"
#include "ui/WaveformChart.h"

#include <QTest>

namespace {

// A stream that touches every readout, both text channels and the chart,
// with values that differ from one another so a lost, doubled or swapped
// byte changes what is shown.
QByteArray boardStream(int rounds)
{
    QByteArray out;
    StreamWriter board(out);
    for (int r = 0; r < rounds; ++r) {
        for (int i = 0; i < 5; ++i)
            board.value(wire::Waveform, (r * 37 + i * 91) % 1000);
        board.value(wire::Etco2, 300 + r % 200);
        board.value(wire::Inco2, r % 100);
        board.value(wire::Respiration, 10 + r % 20);
        board.value(wire::Fio2, 200 + r % 30);
        board.value(wire::Pressure, 740 + r % 40);
        board.value(wire::Temperature, 340 + r % 20);
        board.value(wire::Flowrate, 90 + r % 60);
        if (r % 7 == 0)
            board.text(wire::Status, QByteArray::number(r).toStdString());
        if (r % 11 == 0)
            board.text(wire::Error, "E" + std::to_string(r % 9));
    }
    return out;
}

// Where the sweep stands after `samples` more samples from `sweep`.
int sweepAfter(const WaveformChart& chart, int sweep, qsizetype samples)
{
    for (qsizetype i = 0; i < samples; ++i)
        sweep = chart.W() > sweep ? sweep + 1 : 0;
    return sweep;
}

bool settle()
{
    if (!QTest::qWaitFor([] { return !RepaintPacer::instance().isWaiting(); }, 5000))
        return false;
    QCoreApplication::processEvents();
    return true;
}

class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        paints += event->type() == QEvent::Paint;
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

class TestLiveUpdates : public QObject {
    Q_OBJECT
private slots:
    void everyByteShowsInOrder_data();
    void everyByteShowsInOrder();
    void burstPaintsEachReadoutOnce();
};

void TestLiveUpdates::everyByteShowsInOrder_data()
{
    QTest::addColumn<int>("chunk");
    QTest::addColumn<bool>("loopBetweenChunks");
    QTest::newRow("byte by byte") << 1 << true;
    QTest::newRow("odd chunks") << 7 << true;
    QTest::newRow("receive FIFO") << 16 << true;
    QTest::newRow("large reads") << 4096 << true;
    QTest::newRow("byte by byte, no loop in between") << 1 << false;
}

void TestLiveUpdates::everyByteShowsInOrder()
{
    QFETCH(int, chunk);
    QFETCH(bool, loopBetweenChunks);
    FakeBoard board;
    Form1& w = *board.window;
    w.Load();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));

    const QByteArray stream = boardStream(300);
    ReadingLog expected;
    Decoder reference(expected);
    const int sweepAtStart = w.chart()->SweepX();
    for (qsizetype at = 0; at < stream.size(); at += chunk) {
        const QByteArray part = stream.mid(at, chunk);
        board.fake->receive(part);
        reference.feed(QByteArrayView(part));
        // The values are there as soon as the bytes are, painted or not.
        for (int r = 0; r < kReadoutCount; ++r) {
            const auto readout = static_cast<Readout>(r);
            if (expected.updates(readout) == 0)
                continue; // still the window's first text
            if (w.readout(readout)->text() != expected.text(readout).left(ReadoutLabel::kShownChars))
                QFAIL(qPrintable(QStringLiteral("after byte %1 %2 shows \"%3\", not \"%4\"")
                                     .arg(at + part.size())
                                     .arg(QLatin1String(readoutName(readout)))
                                     .arg(w.readout(readout)->text(), expected.text(readout))));
        }
        QCOMPARE(w.chart()->SweepX(), sweepAfter(*w.chart(), sweepAtStart, qsizetype(expected.samples().size())));
        if (loopBetweenChunks)
            QCoreApplication::processEvents();
    }
    QCOMPARE(board.fake->bytesAvailable(), 0);
    QVERIFY(settle());
}

void TestLiveUpdates::burstPaintsEachReadoutOnce()
{
    FakeBoard board;
    Form1& w = *board.window;
    w.Load();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(settle());
    PaintCounter inco2, chart;
    w.readout(Readout::Inco2)->installEventFilter(&inco2);
    w.chart()->installEventFilter(&chart);

    // Two hundred values in a row, each its own receive notification, with
    // no pass of the event loop in between.
    for (int i = 0; i < 200; ++i) {
        QByteArray bytes;
        StreamWriter value(bytes);
        value.value(wire::Inco2, 1 + i);
        value.value(wire::Waveform, 100 + i);
        board.fake->receive(bytes);
    }
    QCOMPARE(w.readout(Readout::Inco2)->text(), QStringLiteral("20"));
    QVERIFY(settle());
    QCOMPARE(inco2.paints, 1);
    QCOMPARE(chart.paints, 1);
}

QTEST_MAIN(TestLiveUpdates)
#include "test_live_updates.moc"
