// Readouts that are not live are drawn greyed, keeping their values: before
// the first byte, once the board has been silent for a while, and at once
// when the port is lost or closed. The next byte brings the colours back;
// the indicator tells how long nothing has come. Measured on what is drawn.

#include "app/DataFreshness.h"
#include "tests/support/ShownFakeBoard.h"
#include "ui/ReadoutLabel.h"
#include "ui/WaveformChart.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QtTest>

namespace {

bool drawsIn(QWidget* w, const QColor& colour)
{
    const QImage image = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if ((line[x] & 0xffffff) == (colour.rgb() & 0xffffff))
                return true;
        }
    }
    return false;
}

QColor liveColour(QWidget* w)
{
    return w->palette().color(QPalette::WindowText);
}

QColor greyColour()
{
    return QApplication::palette().color(QPalette::Disabled, QPalette::WindowText);
}

bool drawnGreyed(QWidget* w)
{
    return drawsIn(w, greyColour()) && !drawsIn(w, liveColour(w));
}

bool drawnLive(QWidget* w)
{
    return drawsIn(w, liveColour(w)) && !drawsIn(w, greyColour());
}

const QByteArray kReadings("\x85\x01\xb0\x10", 4); // etco2 38.5, respiration 16

} // namespace

class TestStaleReadouts : public QObject {
    Q_OBJECT
private slots:
    void beforeAnyDataTheyAreGreyed();
    void silenceGreysThemAndIsCounted();
    void lostOrClosedPortGreysThemAtOnce_data();
    void lostOrClosedPortGreysThemAtOnce();
};

void TestStaleReadouts::beforeAnyDataTheyAreGreyed()
{
    ShownFakeBoard board;
    Form1& w = *board.window;
    ReadoutLabel* etco2 = w.readout(Readout::Etco2);
    ReadoutLabel* respiration = w.readout(Readout::Respiration);
    QVERIFY(liveColour(etco2) != greyColour());
    // The placeholders "00" and "0" are no readings.
    QCOMPARE(etco2->text(), QStringLiteral("00"));
    QVERIFY(drawnGreyed(etco2));
    QVERIFY(drawnGreyed(respiration));

    board.play(kReadings, 4);
    QCOMPARE(etco2->text(), QStringLiteral("38.5"));
    QVERIFY(drawnLive(etco2));
    QVERIFY(drawnLive(respiration));
    QVERIFY2(!w.linkIndicator()->text().contains(QStringLiteral("no data")), qPrintable(w.linkIndicator()->text()));
}

void TestStaleReadouts::silenceGreysThemAndIsCounted()
{
    ShownFakeBoard board;
    Form1& w = *board.window;
    ReadoutLabel* etco2 = w.readout(Readout::Etco2);
    board.play(kReadings, 4);
    QVERIFY(drawnLive(etco2));
    const QImage chart = w.chart()->image();
    const QString open = QStringLiteral("COM1 open on /fake/COM1");

    QTRY_VERIFY_WITH_TIMEOUT(drawnGreyed(etco2), DataFreshness::kSilenceMs + 10000);
    QVERIFY(drawnGreyed(w.readout(Readout::Respiration)));
    QCOMPARE(etco2->text(), QStringLiteral("38.5"));
    QVERIFY(w.chart()->image() == chart);
    QVERIFY(drawnLive(w.findChild<ReadoutLabel*>(QStringLiteral("Flow")))); // no readout of the board
    const QRegularExpression silent(QStringLiteral("^COM1 open on /fake/COM1, no data for (\\d+) s$"));
    QTRY_VERIFY(silent.match(w.linkIndicator()->text()).hasMatch());
    const int seconds = silent.match(w.linkIndicator()->text()).captured(1).toInt();
    QVERIFY(seconds >= DataFreshness::kSilenceMs / 1000);
    // The count goes on.
    QTRY_VERIFY_WITH_TIMEOUT(silent.match(w.linkIndicator()->text()).captured(1).toInt() > seconds, 10000);

    board.play(QByteArray("\x12", 1), 1); // respiration 18
    QCOMPARE(w.readout(Readout::Respiration)->text(), QStringLiteral("18"));
    QVERIFY(drawnLive(etco2));
    QVERIFY(drawnLive(w.readout(Readout::Respiration)));
    QCOMPARE(w.linkIndicator()->text(), open);
}

void TestStaleReadouts::lostOrClosedPortGreysThemAtOnce_data()
{
    QTest::addColumn<bool>("lost");
    QTest::newRow("device lost") << true;
    QTest::newRow("port closed: another port chosen that fails") << false;
}

void TestStaleReadouts::lostOrClosedPortGreysThemAtOnce()
{
    QFETCH(bool, lost);
    ShownFakeBoard board;
    Form1& w = *board.window;
    ReadoutLabel* etco2 = w.readout(Readout::Etco2);
    board.play(kReadings, 4);
    QVERIFY(drawnLive(etco2));
    const QImage chart = w.chart()->image();

    if (lost)
        board.fake->loseDevice(QStringLiteral("pulled"));
    else
        emit w.portChosen(2); // COM2 has no device
    QVERIFY(!board.port().PortOpen());
    QVERIFY(drawnGreyed(etco2));
    QCOMPARE(etco2->text(), QStringLiteral("38.5"));
    QVERIFY(w.chart()->image() == chart);

    // And back: greyed until the first byte after the opening.
    board.fake->setDevice(fakeDevice(1), FakeSerialBackend::Device::Present);
    emit w.portChosen(1);
    QVERIFY(board.port().PortOpen());
    QVERIFY(drawnGreyed(etco2));
    board.play(QByteArray("\x03", 1), 1);
    QVERIFY(drawnLive(etco2));
}

QTEST_MAIN(TestStaleReadouts)
#include "test_stale_readouts.moc"
