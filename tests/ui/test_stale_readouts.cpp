// Readouts that are not live are drawn greyed, keeping their values: before
// the first byte, once the board has been silent for a while, and at once
// when the port is lost or closed; one readout alone once it has stopped
// coming while the rest go on. The next byte (or value) brings the colours
// back; the indicator tells how long nothing has come. Measured on what is
// drawn, on a clock the test moves.

#include "app/DataFreshness.h"
#include "protocol/WireFormat.h"
#include "tests/support/ShownFakeBoard.h"
#include "tests/support/StreamWriter.h"
#include "ui/ReadoutLabel.h"
#include "ui/WaveformChart.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QTest>

#include <memory>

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

// The freshness of `board`'s readouts counted on a clock the test moves.
struct MovedClock {
    explicit MovedClock(FakeBoard& board)
        : freshness(board.session->freshness())
    {
        // Shared: the session may read it until it goes, after this clock.
        freshness.setClock([shared = now] { return *shared; });
    }
    void advance(std::int64_t ms)
    {
        *now += ms;
        freshness.recheck();
    }
    DataFreshness& freshness;
    std::shared_ptr<std::int64_t> now = std::make_shared<std::int64_t>(1'000'000);
};

QByteArray values(std::initializer_list<std::pair<std::uint8_t, int>> channelValues)
{
    QByteArray out;
    StreamWriter writer(out);
    for (const auto& [channel, value] : channelValues)
        writer.value(channel, value);
    return out;
}

} // namespace

class TestStaleReadouts : public QObject {
    Q_OBJECT
private slots:
    void beforeAnyDataTheyAreGreyed();
    void silenceGreysThemAndIsCounted();
    void aReadoutThatStopsComingIsGreyedAlone_data();
    void aReadoutThatStopsComingIsGreyedAlone();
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
    MovedClock clock(board);
    Form1& w = *board.window;
    ReadoutLabel* etco2 = w.readout(Readout::Etco2);
    board.play(kReadings, 4);
    QVERIFY(drawnLive(etco2));
    const QImage chart = w.chart()->image();
    const QString open = QStringLiteral("COM1 open on /fake/COM1");

    clock.advance(DataFreshness::kSilenceMs - 1);
    QVERIFY(drawnLive(etco2));
    QCOMPARE(w.linkIndicator()->text(), open);
    clock.advance(1);
    QVERIFY(drawnGreyed(etco2));
    QVERIFY(drawnGreyed(w.readout(Readout::Respiration)));
    QCOMPARE(etco2->text(), QStringLiteral("38.5"));
    QVERIFY(w.chart()->image() == chart);
    QVERIFY(drawnLive(w.findChild<ReadoutLabel*>(QStringLiteral("Flow")))); // no readout of the board
    QCOMPARE(w.linkIndicator()->text(), open + QStringLiteral(", no data for 3 s"));
    // The count goes on.
    clock.advance(2500);
    QCOMPARE(w.linkIndicator()->text(), open + QStringLiteral(", no data for 5 s"));

    board.play(QByteArray("\x12", 1), 1); // respiration 18
    QCOMPARE(w.readout(Readout::Respiration)->text(), QStringLiteral("18"));
    QVERIFY(drawnLive(etco2));
    QVERIFY(drawnLive(w.readout(Readout::Respiration)));
    QCOMPARE(w.linkIndicator()->text(), open);
}

void TestStaleReadouts::aReadoutThatStopsComingIsGreyedAlone_data()
{
    QTest::addColumn<int>("intervalMs"); // how often the board sent etCO2 and respiration
    QTest::addColumn<int>("greyAfterMs"); // of etCO2 not coming while respiration goes on
    // Three times its usual interval, and never less than ten seconds.
    QTest::newRow("every second") << 1000 << DataFreshness::kReadoutLeastSilenceMs;
    QTest::newRow("every 5 s") << 5000 << 15'000;
}

void TestStaleReadouts::aReadoutThatStopsComingIsGreyedAlone()
{
    QFETCH(int, intervalMs);
    QFETCH(int, greyAfterMs);
    ShownFakeBoard board;
    MovedClock clock(board);
    Form1& w = *board.window;
    ReadoutLabel* etco2 = w.readout(Readout::Etco2);
    ReadoutLabel* respiration = w.readout(Readout::Respiration);
    // Respiration every half second keeps the board live throughout.
    const auto onlyRespiration = [&](int ms) {
        for (int left = ms; left > 0; left -= 500) {
            board.play(values({{wire::Respiration, 15}}), 2);
            clock.advance(std::min(left, 500));
        }
    };
    for (int i = 0; i < 8; ++i) {
        board.play(values({{wire::Etco2, 305}}), 2);
        onlyRespiration(intervalMs);
    }
    QVERIFY(drawnLive(etco2));
    QCOMPARE(etco2->text(), QStringLiteral("30.5"));

    // etCO2 stops (a value the wire cannot carry); respiration keeps coming.
    onlyRespiration(greyAfterMs - intervalMs - 1); // since the last etCO2: one interval gone already
    QVERIFY(drawnLive(etco2));
    onlyRespiration(2);
    QVERIFY(drawnGreyed(etco2));
    QCOMPARE(etco2->text(), QStringLiteral("30.5")); // its value stays
    QVERIFY(drawnLive(respiration));
    QVERIFY2(!w.linkIndicator()->text().contains(QStringLiteral("no data")), qPrintable(w.linkIndicator()->text()));

    // Its next value brings its colour back.
    board.play(values({{wire::Etco2, 295}}), 2);
    QCOMPARE(etco2->text(), QStringLiteral("29.5"));
    QVERIFY(drawnLive(etco2));

    // The whole board silent: all greyed as one, and all live again with it.
    clock.advance(DataFreshness::kSilenceMs);
    QVERIFY(drawnGreyed(etco2) && drawnGreyed(respiration));
    board.play(values({{wire::Respiration, 16}}), 2);
    QVERIFY(drawnLive(etco2) && drawnLive(respiration));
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
        emit w.portItems()->portChosen(2); // COM2 has no device
    QVERIFY(!board.port().PortOpen());
    QVERIFY(drawnGreyed(etco2));
    QCOMPARE(etco2->text(), QStringLiteral("38.5"));
    QVERIFY(w.chart()->image() == chart);

    // And back: greyed until the first byte after the opening.
    board.fake->setDevice(fakeDevice(1), FakeSerialBackend::Device::Present);
    emit w.portItems()->portChosen(1);
    QVERIFY(board.port().PortOpen());
    QVERIFY(drawnGreyed(etco2));
    board.play(QByteArray("\x03", 1), 1);
    QVERIFY(drawnLive(etco2));
}

QTEST_MAIN(TestStaleReadouts)
#include "test_stale_readouts.moc"
