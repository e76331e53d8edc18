// The board session's start-up probe, opening a port, the Port menu's items
// and the link's status, on fake serial devices and a fake view: what the
// session tells the view, and what reaches the devices.

#include "tests/support/LatestReadings.h"
#include "tests/support/ViewedSession.h"

#include <QSignalSpy>
#include <QTest>

class TestPortProbe : public QObject {
    Q_OBJECT
private slots:
    void probeGreysFailingPortsAndOpensLowest_data();
    void probeGreysFailingPortsAndOpensLowest();
    void probeUsesPortSettingsAndOpenAppliesBoardSettings();
    void choosingOpenPortReopensIt();
    void probeGreysAPortThatTurnsUpLater();
    void failedOpenChecksNothingAndSaysWhy();
    void noPortFoundStaysUsable();
    void choosingPortResetsNothing();
    void tooltipsNameDevices();
    void lostDeviceIsReopened();
};

void TestPortProbe::probeGreysFailingPortsAndOpensLowest_data()
{
    QTest::addColumn<QList<int>>("present");
    QTest::addColumn<QList<int>>("busy");
    QTest::addColumn<int>("opened");
    QTest::newRow("2 and 5") << QList<int>{2, 5} << QList<int>{} << 2;
    QTest::newRow("only 8") << QList<int>{8} << QList<int>{} << 8;
    QTest::newRow("all") << QList<int>{1, 2, 3, 4, 5, 6, 7, 8} << QList<int>{} << 1;
    QTest::newRow("1 busy, 3 free") << QList<int>{3} << QList<int>{1} << 3;
    QTest::newRow("none") << QList<int>{} << QList<int>{4} << 0;
}

void TestPortProbe::probeGreysFailingPortsAndOpensLowest()
{
    QFETCH(QList<int>, present);
    QFETCH(QList<int>, busy);
    QFETCH(int, opened);

    FakeViewedSession board({});
    for (int k : present)
        board.fake->setDevice(fakeDevice(k), FakeSerialBackend::Device::Present);
    for (int k : busy)
        board.fake->setDevice(fakeDevice(k), FakeSerialBackend::Device::Busy);
    board.load();
    for (int k = 1; k <= kPortCount; ++k) {
        QCOMPARE(board.view.port(k).enabled, present.contains(k));
        QCOMPARE(board.view.port(k).checked, k == opened);
        QCOMPARE(board.connection().isChecked(k), k == opened);
    }
    if (opened) {
        QVERIFY(board.port().PortOpen());
        QCOMPARE(board.fake->openDevice(), fakeDevice(opened));
        QCOMPARE(board.view.linkStatus, QStringLiteral("COM%1 open on %2").arg(opened).arg(fakeDevice(opened)));
        // Every present port was opened and closed once by the probe, then
        // the chosen one opened for good.
        QCOMPARE(board.fake->opens().size(), present.size() + 1);
    } else {
        QVERIFY(!board.port().PortOpen());
        // The status names why each port failed, in port order.
        QCOMPARE(board.view.linkStatus,
                 QStringLiteral("No port open: COM1 /fake/COM1 does not exist; COM2 /fake/COM2 does not exist; "
                                "COM3 /fake/COM3 does not exist; COM4 /fake/COM4: Device or resource busy; "
                                "COM5 /fake/COM5 does not exist; COM6 /fake/COM6 does not exist; "
                                "COM7 /fake/COM7 does not exist; COM8 /fake/COM8 does not exist"));
    }
}

void TestPortProbe::probeUsesPortSettingsAndOpenAppliesBoardSettings()
{
    FakeViewedSession board({1});
    board.port().setSettings(QStringLiteral("1200,e,7,2"));
    const std::uint8_t found = board.connection().ProbePorts();
    QCOMPARE(found, 1);
    QCOMPARE(board.fake->settings().baud, 1200); // probe: whatever the port held
    board.connection().OpenPort(found);
    QCOMPARE(board.fake->settings(), LineSettings::parse(QStringLiteral("9600,n,8,1")));
    QCOMPARE(board.port().Settings(), QStringLiteral("9600,n,8,1"));
    QCOMPARE(board.port().InputMode(), 1);
    QCOMPARE(board.port().RThreshold(), 1);
    QCOMPARE(board.port().SThreshold(), 1);
    QCOMPARE(board.port().InBufferSize(), 16);
    QCOMPARE(board.port().OutBufferSize(), 16);
}

void TestPortProbe::choosingOpenPortReopensIt()
{
    FakeViewedSession board({2, 5});
    board.load();
    const qsizetype opensBefore = board.fake->opens().size();
    QSignalSpy list(&board.connection(), &PortConnection::portListChanged);

    board.session.chooseComPort(2);
    QCOMPARE(board.fake->opens().size(), opensBefore + 1);
    QCOMPARE(board.fake->opens().last(), fakeDevice(2));
    QVERIFY(board.view.port(2).checked);
    QVERIFY(list.count() >= 2); // check marks went off, then came back

    board.session.chooseComPort(5);
    QCOMPARE(board.fake->openDevice(), fakeDevice(5));
    QVERIFY(!board.view.port(2).checked);
    QVERIFY(board.view.port(5).checked);
}

// A greyed item cannot be chosen (the Port menu's own test); here, the item
// the probe greyed stays greyed when its device turns up later.
void TestPortProbe::probeGreysAPortThatTurnsUpLater()
{
    FakeViewedSession board({2, 5});
    board.load();
    board.fake->setDevice(fakeDevice(3), FakeSerialBackend::Device::Present);
    QVERIFY(!board.view.port(3).enabled);
    QVERIFY(!board.view.port(3).checked);
    QVERIFY(board.view.port(2).checked);
    QCOMPARE(board.fake->openDevice(), fakeDevice(2));
}

void TestPortProbe::failedOpenChecksNothingAndSaysWhy()
{
    FakeViewedSession board({2, 5});
    board.load();
    board.fake->setDevice(fakeDevice(5), FakeSerialBackend::Device::Busy);
    board.session.chooseComPort(5);
    QVERIFY(!board.port().PortOpen());
    for (int k = 1; k <= kPortCount; ++k)
        QVERIFY(!board.view.port(k).checked);
    QCOMPARE(board.view.linkStatus,
             QStringLiteral("COM5 could not be opened: %1: Device or resource busy").arg(fakeDevice(5)));

    // Still usable: a click sends nothing and raises nothing, its label still changes.
    board.fake->clearWritten();
    board.session.nextSampleFlow();
    QCOMPARE(board.view.flowText, QStringLiteral("150"));
    QVERIFY(board.fake->written().isEmpty());

    // And another port can still be chosen.
    board.session.chooseComPort(2);
    QVERIFY(board.port().PortOpen());
    QVERIFY(board.view.port(2).checked);
}

void TestPortProbe::noPortFoundStaysUsable()
{
    FakeViewedSession board({});
    board.load();
    QVERIFY(!board.port().PortOpen());
    for (int k = 1; k <= kPortCount; ++k) {
        QVERIFY(!board.view.port(k).enabled);
        QVERIFY(!board.view.port(k).checked);
    }
    board.session.nextWaveformRate();
    QCOMPARE(board.view.speedText, QStringLiteral("25"));
    QVERIFY(board.fake->written().isEmpty());
}

void TestPortProbe::choosingPortResetsNothing()
{
    LatestReadings shown; // outlives the session that feeds it
    FakeViewedSession board({1, 2});
    board.session.addReadingConsumer(shown);
    board.load();
    // A header for inCO2 with 128 + 256; its data byte comes after the change.
    board.fake->receive(QByteArray("\xED", 1));
    const int samplesBefore = shown.samples;
    board.session.chooseComPort(2);
    const QByteArray sentAtStart = board.fake->written();
    // The header's channel and high parts survive the port change.
    board.fake->receive(QByteArray("\x01", 1));
    QCOMPARE(shown.value(Readout::Inco2), 385);
    QCOMPARE(board.session.decoder().state().CurrentChannel, 13);
    QCOMPARE(shown.samples, samplesBefore);
    board.fake->receive(QByteArray("\xA8\x64", 2));
    QCOMPARE(shown.samples, samplesBefore + 1);
    // No start-up commands on a menu choice.
    QCOMPARE(board.fake->written(), sentAtStart);
}

void TestPortProbe::tooltipsNameDevices()
{
    PortMap ports = fakePorts();
    ports.setDevice(4, std::nullopt);
    ViewedSession board(std::make_unique<FakeSerialBackend>(), ports);
    QCOMPARE(board.view.port(3).tip, QStringLiteral("COM3 is /fake/COM3"));
    QCOMPARE(board.view.port(4).tip, QStringLiteral("COM4 has no device"));
}

void TestPortProbe::lostDeviceIsReopened()
{
    LatestReadings shown; // outlives the session that feeds it
    FakeViewedSession board({1});
    board.session.addReadingConsumer(shown);
    board.load();
    board.fake->receive(QByteArray("\xB0\x10", 2)); // respiration 16
    QCOMPARE(shown.value(Readout::Respiration), 16);
    const QByteArray sentAtStart = board.fake->written();

    board.fake->loseDevice(QStringLiteral("Input/output error"));
    QVERIFY(!board.port().PortOpen());
    QCOMPARE(board.view.linkStatus, QStringLiteral("COM1 lost: Input/output error"));
    QVERIFY(!board.view.port(1).checked);
    // The readouts are greyed, never cleared: the view is told nothing else.
    QVERIFY(board.view.allStale);

    board.fake->setDevice(fakeDevice(1), FakeSerialBackend::Device::Present);
    QTRY_VERIFY_WITH_TIMEOUT(board.port().PortOpen(), 5000);
    QVERIFY(board.view.port(1).checked);
    QCOMPARE(board.view.linkStatus, QStringLiteral("COM1 reopened on /fake/COM1"));
    QCOMPARE(board.fake->settings(), LineSettings::parse(QStringLiteral("9600,n,8,1")));
    QCOMPARE(board.fake->written(), sentAtStart); // nothing resent
    board.fake->receive(QByteArray("\x12", 1)); // the decoder still counts on channel 6
    QCOMPARE(shown.value(Readout::Respiration), 18);
}

QTEST_GUILESS_MAIN(TestPortProbe)
#include "test_port_probe.moc"
