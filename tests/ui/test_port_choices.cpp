// Reaching the board however it is connected: the system's serial ports in
// the Port menu, Other Port…, Rescan Ports, a device named at start, a USB
// adapter found with nothing set, a reason for every port that failed, and
// the board's set-up sent once, to the first port that opens.

#include "link/QtSerialBackend.h"
#include "tests/support/BoardFixture.h"
#include "tests/support/PtyPair.h"
#include "tests/support/StartUpBytes.h"
#include "ui/ReadoutLabel.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Every test that checks what was written to a port compares it with this copy of the start-up
// bytes, so a change to those bytes changes each of those expectations at once.
const QByteArray kSetUp = kStartUpBytes;

// Keeps the actions' texts in menu order, so comparing with a QStringList checks the order as well
// as the labels.
QStringList labels(const QList<QAction*>& actions)
{
    QStringList out;
    for (const QAction* a : actions)
        out.append(a->text());
    return out;
}

// Builds a system port with only a name and a device path, both made from n, for example n = 4
// gives ttyS4 on /dev/ttyS4; with n = 0 it names the same /dev/ttyS0 the legacy-name test
// registers as a present device.
SystemPortInfo fakeLegacyPort(int n)
{
    SystemPortInfo port;
    port.name = QStringLiteral("ttyS%1").arg(n);
    port.device = QStringLiteral("/dev/") + port.name;
    return port;
}

} // namespace

class TestPortChoices : public QObject {
    Q_OBJECT
private slots:
    void reasonForEachFailure_data();
    void reasonForEachFailure();
    void systemPortsListedUsbFirst();
    void choosingSystemPortOpensItsStablePath();
    void usbAdapterOpensWhenNoComPortAnswers_data();
    void usbAdapterOpensWhenNoComPortAnswers();
    void legacyNameWithoutUartIsSkipped_data();
    void legacyNameWithoutUartIsSkipped();
    void otherPortOpensTypedPath();
    void rescanFindsDeviceThatAppeared();
    void rescanKeepsOpenPort();
    void setUpGoesToFirstPortOpenedFromMenu();
    void deviceNamedAtStartOpensWithoutProbe();
    void portItemLeavesClockAlone();
    void rescanFindsPtyThatAppeared();
};

// Each row pairs a fake device state, passed as an int and cast back in the test, with the exact
// reason COM1 must report; the same text is expected in the menu tooltip, in the connection and in
// the link indicator.
void TestPortChoices::reasonForEachFailure_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << int(FakeSerialBackend::Device::Absent) << "COM1 /fake/COM1 does not exist";
    QTest::newRow("busy") << int(FakeSerialBackend::Device::Busy) << "COM1 /fake/COM1: Device or resource busy";
    QTest::newRow("not serial") << int(FakeSerialBackend::Device::NotSerial)
                                << "COM1 /fake/COM1: Inappropriate ioctl for device";
    QTest::newRow("no permission")
        << int(FakeSerialBackend::Device::Forbidden)
        << "COM1 /fake/COM1: no permission to open it; the user must be in the dialout group "
           "(sudo usermod -aG dialout $USER, then log in again)";
}

// COM1 alone is given a device state; the expected indicator tooltip joins COM1's reason with the
// other seven COM items after a semicolon, so it also fixes how the summary is worded and ordered.
void TestPortChoices::reasonForEachFailure()
{
    QFETCH(int, state);
    QFETCH(QString, reason);
    FakeDevices devices({});
    devices.fake->setDevice(fakeDevice(1), static_cast<FakeSerialBackend::Device>(state));
    Board failing(std::move(devices.owned), onlyPort1(fakeDevice(1)));
    Form1& w = *failing.window;
    w.Load();

    // A port that failed is disabled but keeps its reason as a tooltip; QMenu does not show action
    // tooltips unless toolTipsVisible is set, so the reason would be unreadable without it.
    QVERIFY(!w.portAction(1)->isEnabled());
    QCOMPARE(w.portAction(1)->toolTip(), reason);
    QVERIFY(w.portMenu()->toolTipsVisible());
    QCOMPARE(failing.connection().reason(1), reason);
    QCOMPARE(w.linkIndicator()->toolTip(),
             QStringLiteral("No port open: %1; COM2, COM3, COM4, COM5, COM6, COM7, COM8 have no device").arg(reason));
    // Shortened to fit, never longer than the room beside the clock.
    QVERIFY(w.linkIndicator()->text().startsWith(QStringLiteral("No port open: COM1 ")));
    // Only a prefix and a width are checked here: the full reason lives in the tooltip, and the
    // label is cut to stay narrower than the window.
    QVERIFY(w.linkIndicator()->fontMetrics().horizontalAdvance(w.linkIndicator()->text()) < w.width());
}

// The system lists ttyS4, ttyUSB1 and ttyUSB0 in that order; the menu must list the USB adapters
// first, by number, with their description after an em dash, and the plain port last.
void TestPortChoices::systemPortsListedUsbFirst()
{
    FakeSystemPorts system;
    *system.ports() = {fakeLegacyPort(4), fakeUsbPort(1, QStringLiteral("A5")), fakeUsbPort(0)};
    FakeDevices devices({1});
    Board board(std::move(devices.owned), fakePorts(), system);
    Form1& w = *board.window;
    w.Load();

    QCOMPARE(labels(w.systemPortActions()),
             QStringList({QStringLiteral("ttyUSB0 \u2014 FT232R USB UART"),
                          QStringLiteral("ttyUSB1 \u2014 FT232R USB UART"), QStringLiteral("ttyS4")}));
    // Below COM8 and a separator; Other Port… and Rescan Ports follow.
    const QList<QAction*> items = w.portMenu()->actions();
    // Worked positions: items 0 to 7 come before the separator at 8, the three system ports fill 9
    // to 11, then a separator at 12, Other Port at 13 and Rescan Ports at 14.
    QVERIFY(items.at(8)->isSeparator());
    QCOMPARE(items.at(9), w.systemPortActions().first());
    QVERIFY(items.at(12)->isSeparator());
    QCOMPARE(items.at(13), w.otherPortAction());
    QCOMPARE(items.at(14), w.rescanAction());
    QCOMPARE(w.otherPortAction()->text(), QStringLiteral("&Other Port\u2026"));
    QCOMPARE(w.rescanAction()->text(), QStringLiteral("&Rescan Ports"));
    // The second adapter, the one with serial A5, shows its stable by-id path first and its device
    // node in parentheses.
    QCOMPARE(w.systemPortActions().at(1)->toolTip(),
             QStringLiteral("/fake/by-id/usb-FTDI_FT232R_USB_UART_A5-if00-port0 (/fake/ttyUSB1)"));
    // COM1 answered, so it is open; none of the system's ports is checked.
    QVERIFY(w.portAction(1)->isChecked());
    for (const QAction* a : w.systemPortActions())
        QVERIFY(!a->isChecked());
}

// The device is registered only under the adapter's by-id path, so the open succeeding, and
// openDevice matching that path, show that the stable path is used rather than /fake/ttyUSB0.
void TestPortChoices::choosingSystemPortOpensItsStablePath()
{
    FakeSystemPorts system;
    const SystemPortInfo adapter = fakeUsbPort(0, QStringLiteral("A5"));
    *system.ports() = {adapter};
    FakeDevices devices({2});
    devices.fake->setDevice(adapter.byIdPath, FakeSerialBackend::Device::Present);
    Board board(std::move(devices.owned), fakePorts(), system);
    Form1& w = *board.window;
    w.Load();
    QVERIFY(w.portAction(2)->isChecked());

    w.systemPortActions().first()->trigger();
    QCOMPARE(devices.fake->openDevice(), adapter.byIdPath);
    QCOMPARE(w.linkIndicator()->toolTip(), QStringLiteral("ttyUSB0 open on %1").arg(adapter.byIdPath));
    // Choosing a system port clears every COM check, so the menu never shows two ports as open.
    for (int k = 1; k <= kPortCount; ++k)
        QVERIFY(!w.portAction(k)->isChecked());
    QVERIFY(w.systemPortActions().first()->isChecked());

    // Pulled and plugged in again: found again by the same stable path.
    devices.fake->loseDevice(QStringLiteral("Input/output error"));
    QCOMPARE(w.linkIndicator()->toolTip(), QStringLiteral("ttyUSB0 lost: Input/output error"));
    devices.fake->setDevice(adapter.byIdPath, FakeSerialBackend::Device::Present);
    QTRY_VERIFY_WITH_TIMEOUT(board.port().PortOpen(), 5000);
    QCOMPARE(w.linkIndicator()->toolTip(), QStringLiteral("ttyUSB0 reopened on %1").arg(adapter.byIdPath));
    QVERIFY(w.systemPortActions().first()->isChecked());

    // Back to a COM item: the system port's check goes.
    w.portAction(2)->trigger();
    QVERIFY(w.portAction(2)->isChecked());
    QVERIFY(!w.systemPortActions().first()->isChecked());
}

// An empty opened path means nothing may open: one adapter is opened on its own, two are ambiguous
// and left to the operator, and with none there is nothing to open.
void TestPortChoices::usbAdapterOpensWhenNoComPortAnswers_data()
{
    QTest::addColumn<int>("adapters");
    QTest::addColumn<QString>("opened");
    QTest::newRow("one adapter") << 1 << "/fake/ttyUSB0";
    QTest::newRow("two adapters") << 2 << "";
    QTest::newRow("none") << 0 << "";
}

void TestPortChoices::usbAdapterOpensWhenNoComPortAnswers()
{
    QFETCH(int, adapters);
    QFETCH(QString, opened);
    FakeSystemPorts system;
    FakeDevices devices({});
    // Each adapter is both listed by the system and present as a device, so the only thing that
    // decides whether it opens is how many there are.
    for (int n = 0; n < adapters; ++n) {
        system.ports()->append(fakeUsbPort(n));
        devices.fake->setDevice(fakeUsbPort(n).device, FakeSerialBackend::Device::Present);
    }
    system.ports()->append(fakeLegacyPort(0)); // not USB: never opened on its own
    Board board(std::move(devices.owned), fakePorts(), system);
    Form1& w = *board.window;
    w.Load();

    QCOMPARE(devices.fake->openDevice(), opened);
    if (!opened.isEmpty()) {
        QCOMPARE(w.linkIndicator()->toolTip(), QStringLiteral("ttyUSB0 open on /fake/ttyUSB0"));
        QCOMPARE(devices.fake->written(), kSetUp);
        QVERIFY(w.systemPortActions().first()->isChecked());
    } else if (adapters > 1) {
        QVERIFY2(w.linkIndicator()->toolTip().startsWith(QStringLiteral(
                     "No port open: several USB serial ports (ttyUSB0, ttyUSB1), choose one in the Port menu; "
                     "COM1 /fake/COM1 does not exist")),
                 qPrintable(w.linkIndicator()->toolTip()));
    }
    // Every COM item still follows the probe.
    for (int k = 1; k <= kPortCount; ++k) {
        QVERIFY(!w.portAction(k)->isEnabled());
        QVERIFY(!w.portAction(k)->isChecked());
    }
}

// listed means ttyS0 appears in the system's port list, setByUser means COM1 was mapped to it
// explicitly, and opens is the expected result; only the row with neither skips the port.
void TestPortChoices::legacyNameWithoutUartIsSkipped_data()
{
    QTest::addColumn<bool>("listed");
    QTest::addColumn<bool>("setByUser");
    QTest::addColumn<bool>("opens");
    QTest::newRow("usual name, no UART") << false << false << false;
    QTest::newRow("usual name, UART listed") << true << false << true;
    QTest::newRow("set by the user, not listed") << false << true << true;
}

void TestPortChoices::legacyNameWithoutUartIsSkipped()
{
    QFETCH(bool, listed);
    QFETCH(bool, setByUser);
    QFETCH(bool, opens);
    PortMap ports; // the system's usual names, /dev/ttyS0.. on Linux
    if (setByUser)
        ports.setDevice(1, QStringLiteral("/dev/ttyS0")); // as TALVO_COM1 would
    FakeSystemPorts system;
    if (listed)
        system.ports()->append(fakeLegacyPort(0));
    FakeDevices devices({});
    // The legacy device opens fine whether or not a UART is behind it.
    devices.fake->setDevice(QStringLiteral("/dev/ttyS0"), FakeSerialBackend::Device::Present);
    Board board(std::move(devices.owned), ports, system);
    // Skipping must be turned on before Load, since Load is where the ports are probed.
    board.connection().setSkipUnlistedDefaults(true);
    Form1& w = *board.window;
    w.Load();

    QCOMPARE(board.port().PortOpen(), opens);
    QCOMPARE(w.portAction(1)->isEnabled(), opens);
    QCOMPARE(w.portAction(1)->isChecked(), opens);
    // A skipped port is never opened at all, so the fake records no opens, and the indicator
    // reports all eight COM items as having no serial port.
    if (!opens) {
        QCOMPARE(w.portAction(1)->toolTip(), QStringLiteral("COM1 /dev/ttyS0 has no serial port behind it"));
        // Not even tried.
        QVERIFY(devices.fake->opens().isEmpty());
        QVERIFY(w.linkIndicator()->toolTip().contains(
            QStringLiteral("COM1, COM2, COM3, COM4, COM5, COM6, COM7, COM8 have no serial port behind them")));
    }
}

// The typed path is not in the system's list; the window is shown and exposed so that key clicks
// reach the dialog's line edit.
void TestPortChoices::otherPortOpensTypedPath()
{
    FakeSystemPorts system;
    *system.ports() = {fakeUsbPort(3)};
    FakeDevices devices({});
    devices.fake->setDevice(QStringLiteral("/fake/rfcomm0"), FakeSerialBackend::Device::Present);
    Board board(std::move(devices.owned), fakePorts(), system);
    Form1& w = *board.window;
    w.Load();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.otherPortAction()->shortcut(), QKeySequence()); // reached by its access key
    w.otherPortAction()->trigger();
    OtherPortDialog* dialog = w.otherPortDialog();
    QVERIFY(dialog);
    QTRY_VERIFY(dialog->isVisible());
    // The system's ports are offered; any path can be typed.
    QComboBox* field = dialog->pathField();
    QVERIFY(field->isEditable());
    QCOMPARE(field->itemText(0), QStringLiteral("/fake/ttyUSB3"));
    field->lineEdit()->clear();
    QTest::keyClicks(field->lineEdit(), QStringLiteral("/fake/rfcomm0"));
    QTest::keyClick(field->lineEdit(), Qt::Key_Return);

    QTRY_COMPARE(devices.fake->openDevice(), QStringLiteral("/fake/rfcomm0"));
    QCOMPARE(w.linkIndicator()->toolTip(), QStringLiteral("rfcomm0 open on /fake/rfcomm0"));
    QCOMPARE(devices.fake->written(), kSetUp);
    // The dialog goes away once the port is open, so the pointer is polled until it is null.
    QTRY_VERIFY(!w.otherPortDialog());
}

// Nothing answers at start; after COM3, COM6 and an adapter appear, a rescan enables both COM
// items but opens and checks only COM3, the lower number, and sends the set-up to it.
void TestPortChoices::rescanFindsDeviceThatAppeared()
{
    FakeBoard board({});
    Form1& w = *board.window;
    w.Load();
    QVERIFY(!board.port().PortOpen());
    QVERIFY(!w.portAction(3)->isEnabled());

    // Plugged in after start-up; an adapter appears in the system's list, too.
    board.fake->setDevice(fakeDevice(3), FakeSerialBackend::Device::Present);
    board.fake->setDevice(fakeDevice(6), FakeSerialBackend::Device::Present);
    board.systemPortList->append(fakeUsbPort(0));
    w.rescanAction()->trigger();

    for (int k = 1; k <= kPortCount; ++k) {
        QCOMPARE(w.portAction(k)->isEnabled(), k == 3 || k == 6);
        QCOMPARE(w.portAction(k)->isChecked(), k == 3);
    }
    QCOMPARE(w.portAction(3)->toolTip(), QStringLiteral("COM3 is /fake/COM3"));
    QCOMPARE(board.fake->openDevice(), fakeDevice(3));
    QCOMPARE(labels(w.systemPortActions()), QStringList({QStringLiteral("ttyUSB0 \u2014 FT232R USB UART")}));
    QCOMPARE(board.fake->written(), kSetUp);
}

// COM5 is chosen by hand and the write record is cleared, so an empty record after the rescan
// shows the rescan neither moved the port nor sent the set-up again.
void TestPortChoices::rescanKeepsOpenPort()
{
    FakeBoard board({2, 5});
    Form1& w = *board.window;
    w.Load();
    w.portAction(5)->trigger();
    board.fake->setDevice(fakeDevice(2), FakeSerialBackend::Device::Absent);
    board.fake->clearWritten();

    w.rescanAction()->trigger();
    QCOMPARE(board.fake->openDevice(), fakeDevice(5));
    QVERIFY(w.portAction(5)->isChecked());
    QVERIFY(w.portAction(5)->isEnabled());
    QVERIFY(!w.portAction(2)->isEnabled());
    QCOMPARE(w.portAction(2)->toolTip(), QStringLiteral("COM2 /fake/COM2 does not exist"));
    QVERIFY(board.fake->written().isEmpty()); // set up once per run only
}

// The speed label starts at 50, a click with no port open moves it to 25 without writing anything,
// and the set-up sent on the first open puts it back to 50.
void TestPortChoices::setUpGoesToFirstPortOpenedFromMenu()
{
    // Two adapters and no COM port: nothing opens at start, the operator
    // chooses.
    FakeSystemPorts system;
    *system.ports() = {fakeUsbPort(0), fakeUsbPort(1)};
    FakeDevices devices({});
    devices.fake->setDevice(fakeUsbPort(0).device, FakeSerialBackend::Device::Present);
    devices.fake->setDevice(fakeUsbPort(1).device, FakeSerialBackend::Device::Present);
    Board board(std::move(devices.owned), fakePorts(), system);
    Form1& w = *board.window;
    w.Load();
    QVERIFY(!board.port().PortOpen());
    QVERIFY(!board.session->boardSetUp());
    // The labels show the start-up values from the start.
    QCOMPARE(w.speedText(), QStringLiteral("50"));
    QCOMPARE(w.findChild<QComboBox*>(QStringLiteral("Combo2"))->currentText(), QStringLiteral("20%"));
    // A click without a port moves its label; the set-up puts it back.
    QTest::mouseClick(w.findChild<QWidget*>(QStringLiteral("SelectSpeed")), Qt::LeftButton);
    QCOMPARE(w.speedText(), QStringLiteral("25"));
    QVERIFY(devices.fake->written().isEmpty());

    w.systemPortActions().at(1)->trigger();
    QCOMPARE(devices.fake->openDevice(), QStringLiteral("/fake/ttyUSB1"));
    QCOMPARE(devices.fake->written(), kSetUp);
    QCOMPARE(w.speedText(), QStringLiteral("50"));
    QVERIFY(board.session->boardSetUp());

    // Later opens and a reopen after a pull send nothing.
    w.systemPortActions().at(0)->trigger();
    QCOMPARE(devices.fake->openDevice(), QStringLiteral("/fake/ttyUSB0"));
    devices.fake->loseDevice(QStringLiteral("gone"));
    devices.fake->setDevice(fakeUsbPort(0).device, FakeSerialBackend::Device::Present);
    QTRY_VERIFY_WITH_TIMEOUT(board.port().PortOpen(), 5000);
    QCOMPARE(devices.fake->written(), kSetUp);
}

// The device must be named before Load; the open record then holds only that path, showing that
// COM1 and COM2, though present, were never tried.
void TestPortChoices::deviceNamedAtStartOpensWithoutProbe()
{
    FakeDevices devices({1, 2});
    devices.fake->setDevice(QStringLiteral("/fake/ttyACM0"), FakeSerialBackend::Device::Present);
    Board board(std::move(devices.owned), fakePorts());
    Form1& w = *board.window;
    board.session->openDeviceAtStart(QStringLiteral("/fake/ttyACM0"));
    w.Load();

    // Opened once, for good; no COM port was tried.
    QCOMPARE(devices.fake->opens(), QStringList({QStringLiteral("/fake/ttyACM0")}));
    QCOMPARE(w.linkIndicator()->toolTip(), QStringLiteral("ttyACM0 open on /fake/ttyACM0"));
    QCOMPARE(devices.fake->written(), kSetUp);
    for (int k = 1; k <= kPortCount; ++k) {
        QVERIFY(w.portAction(k)->isEnabled());
        QVERIFY(!w.portAction(k)->isChecked());
    }

    // A device that cannot be opened says why; COM ports stay choosable and
    // the first of them to open gets the set-up.
    FakeDevices other({1});
    Board failing(std::move(other.owned), fakePorts());
    failing.session->openDeviceAtStart(QStringLiteral("/fake/missing"));
    failing.window->Load();
    QCOMPARE(failing.window->linkIndicator()->toolTip(),
             QStringLiteral("missing could not be opened: /fake/missing does not exist"));
    QVERIFY(other.fake->written().isEmpty());
    failing.window->portAction(1)->trigger();
    QCOMPARE(other.fake->written(), kSetUp);

    // A bare name is the device of that name.
    failing.connection().OpenDevice(QStringLiteral("ttyX9"));
    QCOMPARE(failing.window->linkIndicator()->toolTip(),
             QStringLiteral("ttyX9 could not be opened: /dev/ttyX9 does not exist"));
}

// The clock is given time to show text first, so that its being visible after the hover means
// something.
void TestPortChoices::portItemLeavesClockAlone()
{
    FakeBoard board({1, 2});
    Form1& w = *board.window;
    w.Load();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto* clock = w.findChild<QLabel*>(QStringLiteral("clock"));
    QTRY_VERIFY(!clock->text().isEmpty());

    // Pointing at a Port item, as the menu does it.
    for (QAction* item : {w.portAction(1), w.portAction(2)}) {
        item->showStatusText(&w);
        QCOMPARE(w.statusBar()->currentMessage(), QString());
        QVERIFY(!clock->isHidden());
        QCOMPARE(item->toolTip(),
                 QStringLiteral("%1 is %2").arg(item->text(), fakeDevice(item == w.portAction(1) ? 1 : 2)));
    }
}

// This case uses the real serial backend: COM1 points at a path in a temporary directory that does
// not exist yet, and a pseudo-terminal is linked there later.
void TestPortChoices::rescanFindsPtyThatAppeared()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString device = dir.filePath(QStringLiteral("ttyUSB-later"));
    Board board(std::make_unique<QtSerialBackend>(), onlyPort1(device));
    Form1& w = *board.window;
    w.Load();
    QVERIFY(!board.port().PortOpen());
    QCOMPARE(w.portAction(1)->toolTip(), QStringLiteral("COM1 %1 does not exist").arg(device));

    PtyPair pty;
    QVERIFY(pty.isValid());
    QVERIFY(QFile::link(pty.slavePath(), device));
    w.rescanAction()->trigger();
    QVERIFY(board.port().PortOpen());
    QVERIFY(w.portAction(1)->isEnabled());
    QVERIFY(w.portAction(1)->isChecked());

    // The loop asks only for the bytes still missing, turning the event loop each time so the
    // port's queued output can be written, and gives up after five seconds.
    QByteArray got;
    QDeadlineTimer deadline(5000);
    while (got.size() < kSetUp.size() && !deadline.hasExpired()) {
        QCoreApplication::processEvents();
        got += pty.read(static_cast<int>(kSetUp.size() - got.size()), 20);
    }
    QCOMPARE(got, kSetUp);
}

// QTEST_MAIN creates the application and runs every private slot; the .moc include is needed
// because the Q_OBJECT class is declared in this file.
QTEST_MAIN(TestPortChoices)
#include "test_port_choices.moc"
