// The start-up probe, opening a port, the Port menu and the link indicator,
// on fake serial devices.

#include "tests/support/BoardFixture.h"
#include "ui/ReadoutLabel.h"
#include "ui/WaveformChart.h"

#include <QAction>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

// Qt Test runs each private slot as a test case in declaration order. Each case builds its own
// board, so no port, device or readout state carries from one case to the next.
class TestPortConnection : public QObject {
    Q_OBJECT
private slots:
    // This is paired with the next slot by its name. Qt Test runs that slot once per row added
    // here, and QFETCH reads the row's columns.
    void probeGreysFailingPortsAndOpensLowest_data();
    void probeGreysFailingPortsAndOpensLowest();
    void probeUsesPortSettingsAndOpenAppliesBoardSettings();
    void choosingOpenPortReopensIt();
    void greyedItemCannotBeChosen();
    void failedOpenChecksNothingAndSaysWhy();
    void noPortFoundStaysUsable();
    void choosingPortResetsNothing();
    void tooltipsNameDevices();
    void lostDeviceIsReopened();
};

void TestPortConnection::probeGreysFailingPortsAndOpensLowest_data()
{
    QTest::addColumn<QList<int>>("present");
    QTest::addColumn<QList<int>>("busy");
    QTest::addColumn<int>("opened");
    // Each row gives the ports with a device, the ports that are busy, and the port expected to
    // end up open. Here 0 means none, since ports are numbered from 1.
    QTest::newRow("2 and 5") << QList<int>{2, 5} << QList<int>{} << 2;
    QTest::newRow("only 8") << QList<int>{8} << QList<int>{} << 8;
    QTest::newRow("all") << QList<int>{1, 2, 3, 4, 5, 6, 7, 8} << QList<int>{} << 1;
    // COM1 is busy and only COM3 is present. The busy port is greyed like an absent one, so the
    // lowest usable port, 3, is opened.
    QTest::newRow("1 busy, 3 free") << QList<int>{3} << QList<int>{1} << 3;
    // With nothing usable, the tooltip expected below names COM4 as busy and every other port as
    // absent.
    QTest::newRow("none") << QList<int>{} << QList<int>{4} << 0;
}

void TestPortConnection::probeGreysFailingPortsAndOpensLowest()
{
    QFETCH(QList<int>, present);
    QFETCH(QList<int>, busy);
    QFETCH(int, opened);

    // The empty list leaves it to the two loops below to decide which devices exist and which are
    // busy.
    FakeBoard board({});
    for (int k : present)
        board.fake->setDevice(fakeDevice(k), FakeSerialBackend::Device::Present);
    for (int k : busy)
        board.fake->setDevice(fakeDevice(k), FakeSerialBackend::Device::Busy);
    Form1& w = *board.window;
    BoardSession& session = *board.session;
    // In the window's design COM1 is checked and everything is enabled.
    QVERIFY(w.portAction(1)->isChecked());

    // Load runs the start-up probe, which must replace the design state checked just above.
    w.Load();
    // For every port, enabled must match present, and checked must match the opened port, both in
    // the menu and in the session's connection. With opened at 0, nothing is checked anywhere.
    for (int k = 1; k <= kPortCount; ++k) {
        QCOMPARE(w.portAction(k)->isEnabled(), present.contains(k));
        QCOMPARE(w.portAction(k)->isChecked(), k == opened);
        QCOMPARE(session.connection().isChecked(k), k == opened);
    }
    // For the row "2 and 5", the fake sees three opens: the probe opens 2 and 5, then 2 is opened
    // for good.
    if (opened) {
        QVERIFY(session.port().PortOpen());
        QCOMPARE(board.fake->openDevice(), fakeDevice(opened));
        QCOMPARE(w.linkIndicator()->text(), QStringLiteral("COM%1 open on %2").arg(opened).arg(fakeDevice(opened)));
        // Every present port was opened and closed once by the probe, then
        // the chosen one opened for good.
        QCOMPARE(board.fake->opens().size(), present.size() + 1);
    } else {
        // The tooltip must list all eight ports in order. The indicator's text only has to begin
        // the same way.
        QVERIFY(!session.port().PortOpen());
        // The indicator names why each port failed, in port order; the
        // tooltip has all of it.
        QCOMPARE(w.linkIndicator()->toolTip(),
                 QStringLiteral("No port open: COM1 /fake/COM1 does not exist; COM2 /fake/COM2 does not exist; "
                                "COM3 /fake/COM3 does not exist; COM4 /fake/COM4: Device or resource busy; "
                                "COM5 /fake/COM5 does not exist; COM6 /fake/COM6 does not exist; "
                                "COM7 /fake/COM7 does not exist; COM8 /fake/COM8 does not exist"));
        QVERIFY(w.linkIndicator()->text().startsWith(QStringLiteral("No port open: COM1 ")));
    }
}

void TestPortConnection::probeUsesPortSettingsAndOpenAppliesBoardSettings()
{
    // Only COM1 has a device, so the probe's result must be 1.
    FakeBoard board({1});
    BoardSession& session = *board.session;
    // These settings are set before the probe. The baud still at 1200 afterwards shows that
    // probing leaves the port's settings alone, while OpenPort replaces them.
    session.port().setSettings(QStringLiteral("1200,e,7,2"));
    const std::uint8_t found = session.connection().ProbePorts();
    QCOMPARE(found, 1);
    QCOMPARE(board.fake->settings().baud, 1200); // probe: whatever the port held
    session.connection().OpenPort(found);
    QCOMPARE(board.fake->settings(), LineSettings::parse(QStringLiteral("9600,n,8,1")));
    QCOMPARE(session.port().Settings(), QStringLiteral("9600,n,8,1"));
    // Besides the line settings, OpenPort sets input mode 1, both thresholds to 1, and both buffer
    // sizes to 16.
    QCOMPARE(session.port().InputMode(), 1);
    QCOMPARE(session.port().RThreshold(), 1);
    QCOMPARE(session.port().SThreshold(), 1);
    QCOMPARE(session.port().InBufferSize(), 16);
    QCOMPARE(session.port().OutBufferSize(), 16);
}

void TestPortConnection::choosingOpenPortReopensIt()
{
    FakeBoard board({2, 5});
    Form1& w = *board.window;
    BoardSession& session = *board.session;
    w.Load();
    const qsizetype opensBefore = board.fake->opens().size();
    // The spy counts list changes from the next choice on. Re-choosing the open port clears the
    // check marks and then restores them, so it must see at least two.
    QSignalSpy list(&session.connection(), &PortConnection::portListChanged);

    // Choosing the port that is already open still opens its device once more.
    w.portAction(2)->trigger();
    QCOMPARE(board.fake->opens().size(), opensBefore + 1);
    QCOMPARE(board.fake->opens().last(), fakeDevice(2));
    QVERIFY(w.portAction(2)->isChecked());
    QVERIFY(list.count() >= 2); // check marks went off, then came back

    // Switching ports moves both the open device and the single check mark from COM2 to COM5.
    w.portAction(5)->trigger();
    QCOMPARE(board.fake->openDevice(), fakeDevice(5));
    QVERIFY(!w.portAction(2)->isChecked());
    QVERIFY(w.portAction(5)->isChecked());
}

void TestPortConnection::greyedItemCannotBeChosen()
{
    FakeBoard board({2, 5});
    Form1& w = *board.window;
    w.Load();
    // Even if the device turns up later, a port greyed by the probe stays greyed.
    board.fake->setDevice(fakeDevice(3), FakeSerialBackend::Device::Present);
    const qsizetype opensBefore = board.fake->opens().size();
    // No open is recorded, and COM2 stays open and checked.
    w.portAction(3)->trigger();
    QCOMPARE(board.fake->opens().size(), opensBefore);
    QCOMPARE(board.fake->openDevice(), fakeDevice(2));
    QVERIFY(!w.portAction(3)->isChecked());
    QVERIFY(w.portAction(2)->isChecked());
}

void TestPortConnection::failedOpenChecksNothingAndSaysWhy()
{
    FakeBoard board({2, 5});
    Form1& w = *board.window;
    BoardSession& session = *board.session;
    w.Load();
    // The device goes busy only after the probe, so COM5 is still enabled but fails to open when
    // chosen.
    board.fake->setDevice(fakeDevice(5), FakeSerialBackend::Device::Busy);
    w.portAction(5)->trigger();
    QVERIFY(!session.port().PortOpen());
    // The failed open also clears COM2's check, although COM2 was open before.
    for (int k = 1; k <= kPortCount; ++k)
        QVERIFY(!w.portAction(k)->isChecked());
    QCOMPARE(w.linkIndicator()->text(),
             QStringLiteral("COM5 could not be opened: %1: Device or resource busy").arg(fakeDevice(5)));

    // Still usable: a click sends nothing and raises nothing, its label still changes.
    board.fake->clearWritten();
    QTest::mouseClick(w.findChild<QWidget*>(QStringLiteral("Command4")), Qt::LeftButton);
    QCOMPARE(w.findChild<ReadoutLabel*>(QStringLiteral("Flow"))->text(), QStringLiteral("150"));
    QVERIFY(board.fake->written().isEmpty());

    // And another port can still be chosen.
    w.portAction(2)->trigger();
    // The failure left COM2 enabled, so choosing it opens a port again.
    QVERIFY(session.port().PortOpen());
    QVERIFY(w.portAction(2)->isChecked());
}

void TestPortConnection::noPortFoundStaysUsable()
{
    // With no devices, the probe greys every port and opens none.
    FakeBoard board({});
    Form1& w = *board.window;
    BoardSession& session = *board.session;
    w.Load();
    QVERIFY(!session.port().PortOpen());
    for (int k = 1; k <= kPortCount; ++k) {
        QVERIFY(!w.portAction(k)->isEnabled());
        QVERIFY(!w.portAction(k)->isChecked());
    }
    // The speed button still updates its readout and writes nothing to the device.
    QTest::mouseClick(w.findChild<QWidget*>(QStringLiteral("SelectSpeed")), Qt::LeftButton);
    QCOMPARE(w.findChild<ReadoutLabel*>(QStringLiteral("Speed"))->text(), QStringLiteral("25"));
    QVERIFY(board.fake->written().isEmpty());
}

void TestPortConnection::choosingPortResetsNothing()
{
    FakeBoard board({1, 2});
    Form1& w = *board.window;
    BoardSession& session = *board.session;
    w.Load();
    // A header for inCO2 with 128 + 256; its data byte comes after the change.
    board.fake->receive(QByteArray("\xED", 1));
    // The sweep position is taken before the port change. The change must neither clear nor
    // advance the chart, and only the later bytes move it by one column.
    const int sweepBefore = w.chart()->SweepX();
    w.portAction(2)->trigger();
    const QByteArray sentAtStart = board.fake->written();
    // The header's channel and high parts survive the port change.
    board.fake->receive(QByteArray("\x01", 1));
    QCOMPARE(w.readout(Readout::Inco2)->text(), QStringLiteral("38.5"));
    // The decoder's channel comes from the header received before the change, so the decoder state
    // was kept across it.
    QCOMPARE(session.decoder().state().CurrentChannel, 13);
    QCOMPARE(w.chart()->SweepX(), sweepBefore);
    board.fake->receive(QByteArray("\xA8\x64", 2));
    QCOMPARE(w.chart()->SweepX(), sweepBefore + 1);
    // No start-up commands on a menu choice.
    QCOMPARE(board.fake->written(), sentAtStart);
}

void TestPortConnection::tooltipsNameDevices()
{
    // Board is built here instead of FakeBoard so that a port map can be given. COM4 gets no
    // device, and the tooltips are read without calling Load.
    PortMap ports = fakePorts();
    ports.setDevice(4, std::nullopt);
    Board board(std::make_unique<FakeSerialBackend>(), ports);
    QCOMPARE(board.window->portAction(3)->toolTip(), QStringLiteral("COM3 is /fake/COM3"));
    QCOMPARE(board.window->portAction(4)->toolTip(), QStringLiteral("COM4 has no device"));
}

void TestPortConnection::lostDeviceIsReopened()
{
    FakeBoard board({1});
    Form1& w = *board.window;
    BoardSession& session = *board.session;
    w.Load();
    // The readout is set before the loss so the test can show that it is kept afterwards.
    board.fake->receive(QByteArray("\xB0\x10", 2)); // respiration 16
    const QByteArray sentAtStart = board.fake->written();

    // Losing the device closes the port, unchecks COM1 and names the error, but leaves readouts as
    // they were.
    board.fake->loseDevice(QStringLiteral("Input/output error"));
    QVERIFY(!session.port().PortOpen());
    QCOMPARE(w.linkIndicator()->text(), QStringLiteral("COM1 lost: Input/output error"));
    QVERIFY(!w.portAction(1)->isChecked());
    QCOMPARE(w.readout(Readout::Respiration)->text(), QStringLiteral("16")); // kept

    board.fake->setDevice(fakeDevice(1), FakeSerialBackend::Device::Present);
    // The reopen happens with no call from the test. This polls for it for up to 5 seconds after
    // the device comes back.
    QTRY_VERIFY_WITH_TIMEOUT(session.port().PortOpen(), 5000);
    QVERIFY(w.portAction(1)->isChecked());
    QCOMPARE(w.linkIndicator()->text(), QStringLiteral("COM1 reopened on /fake/COM1"));
    // The reopened port gets the board's line settings again, but no start-up commands are resent.
    QCOMPARE(board.fake->settings(), LineSettings::parse(QStringLiteral("9600,n,8,1")));
    QCOMPARE(board.fake->written(), sentAtStart); // nothing resent
    board.fake->receive(QByteArray("\x12", 1)); // the decoder still counts on channel 6
    QCOMPARE(w.readout(Readout::Respiration)->text(), QStringLiteral("18"));
}

// QTEST_MAIN creates the application object that the windows, menus and mouse clicks here need.
QTEST_MAIN(TestPortConnection)
#include "test_port_connection.moc"
