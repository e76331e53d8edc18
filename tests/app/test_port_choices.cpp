// Reaching the board however it is connected, as the board session tells a
// fake view: the system's serial ports for the Port menu, a path typed in
// Other Port…, Rescan Ports, a device named at start, a USB adapter found
// with nothing set, a reason for every port that failed, and the board's
// set-up sent once, to the first port that opens.

#include "link/QtSerialBackend.h"
#include "tests/support/PtyPair.h"
#include "tests/support/StartUpBytes.h"
#include "tests/support/ViewedSession.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The bytes the board must receive once per session, at the first port that opens. Each test
// compares what the fake or the pseudo-terminal received against this value.
const QByteArray kSetUp = kStartUpBytes;

// Builds a non-USB system port; for n = 4 its name is "ttyS4" and its device is "/dev/ttyS4". Only
// those two fields are set, and the expected labels show such a port by its bare name, with no
// description after it.
SystemPortInfo fakeLegacyPort(int n)
{
    SystemPortInfo port;
    port.name = QStringLiteral("ttyS%1").arg(n);
    port.device = QStringLiteral("/dev/") + port.name;
    return port;
}

} // namespace

// Each slot builds its own session and view, then runs load(). It then checks the view's COM and
// system-port items, the status line, and what was opened on or written to the devices.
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
    void rescanFindsPtyThatAppeared();
};

// Each row pairs a fake state for COM1's device with the full reason text. The tooltip, the
// connection's reason() and the status line must all carry that same text, device path included.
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

// onlyPort1 maps just COM1, so COM2 to COM8 land together in the "have no device" clause. COM1's
// reason comes first, before the semicolon.
void TestPortChoices::reasonForEachFailure()
{
    QFETCH(int, state);
    QFETCH(QString, reason);
    // The session takes ownership of devices.owned. The test keeps driving and inspecting that
    // same backend through devices.fake.
    FakeDevices devices({});
    // The data column is an int, so the enum row value is cast back here.
    devices.fake->setDevice(fakeDevice(1), static_cast<FakeSerialBackend::Device>(state));
    ViewedSession failing(std::move(devices.owned), onlyPort1(fakeDevice(1)));
    failing.load();

    QVERIFY(!failing.view.port(1).enabled);
    QCOMPARE(failing.view.port(1).tip, reason);
    QCOMPARE(failing.connection().reason(1), reason);
    // With nothing open, the status lists the failure reasons first, then the ports that have no
    // device at all.
    QCOMPARE(failing.view.linkStatus,
             QStringLiteral("No port open: %1; COM2, COM3, COM4, COM5, COM6, COM7, COM8 have no device").arg(reason));
}

// The system lists ttyS4 first and the USB ports out of order. The expected labels put USB
// adapters first, in number order, and the legacy port last.
void TestPortChoices::systemPortsListedUsbFirst()
{
    FakeSystemPorts system;
    *system.ports() = {fakeLegacyPort(4), fakeUsbPort(1, QStringLiteral("A5")), fakeUsbPort(0)};
    FakeViewedSession board({1}, system);
    board.load();

    QCOMPARE(board.view.systemPortLabels(),
             QStringList({QStringLiteral("ttyUSB0 \u2014 FT232R USB UART"),
                          QStringLiteral("ttyUSB1 \u2014 FT232R USB UART"), QStringLiteral("ttyS4")}));
    // Item 1 is ttyUSB1, built with serial A5. Its tip gives the stable by-id path, then the
    // kernel path in brackets.
    QCOMPARE(board.view.systemPorts.at(1).tip,
             QStringLiteral("/fake/by-id/usb-FTDI_FT232R_USB_UART_A5-if00-port0 (/fake/ttyUSB1)"));
    // COM1 answered, so it is open; none of the system's ports is checked.
    QVERIFY(board.view.port(1).checked);
    for (const SystemPortItem& item : board.view.systemPorts)
        QVERIFY(!item.checked);
}

// COM2 answers at load, so it opens first. Choosing the adapter's menu item then moves the link to
// the adapter's by-id path.
void TestPortChoices::choosingSystemPortOpensItsStablePath()
{
    FakeSystemPorts system;
    const SystemPortInfo adapter = fakeUsbPort(0, QStringLiteral("A5"));
    *system.ports() = {adapter};
    FakeViewedSession board({2}, system);
    // Only the by-id path is made present, so the open can succeed only by that path, not by
    // /fake/ttyUSB0.
    board.fake->setDevice(adapter.byIdPath, FakeSerialBackend::Device::Present);
    board.load();
    QVERIFY(board.view.port(2).checked);

    // What choosing the menu's item opens.
    board.session.chooseDevice(board.view.systemPorts.first().path);
    // The status names the adapter by its short name but shows the stable path it opened.
    QCOMPARE(board.fake->openDevice(), adapter.byIdPath);
    QCOMPARE(board.view.linkStatus, QStringLiteral("ttyUSB0 open on %1").arg(adapter.byIdPath));
    // Choosing a system port clears every COM check, kPortCount items in all.
    for (int k = 1; k <= kPortCount; ++k)
        QVERIFY(!board.view.port(k).checked);
    QVERIFY(board.view.systemPorts.first().checked);

    // Pulled and plugged in again: found again by the same stable path.
    board.fake->loseDevice(QStringLiteral("Input/output error"));
    // Losing the device sets the status to the short name plus the error text passed to
    // loseDevice.
    QCOMPARE(board.view.linkStatus, QStringLiteral("ttyUSB0 lost: Input/output error"));
    board.fake->setDevice(adapter.byIdPath, FakeSerialBackend::Device::Present);
    // Reopening happens later, not inside setDevice, so the macro spins the event loop for up to
    // 5000 ms until the port reports open.
    QTRY_VERIFY_WITH_TIMEOUT(board.port().PortOpen(), 5000);
    QCOMPARE(board.view.linkStatus, QStringLiteral("ttyUSB0 reopened on %1").arg(adapter.byIdPath));
    QVERIFY(board.view.systemPorts.first().checked);

    // Back to a COM item: the system port's check goes.
    board.session.chooseComPort(2);
    QVERIFY(board.view.port(2).checked);
    QVERIFY(!board.view.systemPorts.first().checked);
}

// With one adapter it is opened unasked. With two, the session refuses to pick and names both.
// With none, nothing opens. An empty "opened" is the value openDevice() must return when nothing
// is open.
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
    // Built with an empty list, so each COM device is absent, as the expected "COM1 /fake/COM1
    // does not exist" shows.
    FakeDevices devices({});
    for (int n = 0; n < adapters; ++n) {
        system.ports()->append(fakeUsbPort(n));
        devices.fake->setDevice(fakeUsbPort(n).device, FakeSerialBackend::Device::Present);
    }
    system.ports()->append(fakeLegacyPort(0)); // not USB: never opened on its own
    // fakePorts() maps COMk to /fake/COMk, so the probe tries all eight and every one fails before
    // any adapter is considered.
    ViewedSession board(std::move(devices.owned), fakePorts(), system);
    board.load();

    // The single "one adapter" row expects /fake/ttyUSB0; ttyS0 is listed but never opened.
    QCOMPARE(devices.fake->openDevice(), opened);
    if (!opened.isEmpty()) {
        QCOMPARE(board.view.linkStatus, QStringLiteral("ttyUSB0 open on /fake/ttyUSB0"));
        QCOMPARE(devices.fake->written(), kSetUp);
        QVERIFY(board.view.systemPorts.first().checked);
    } else if (adapters > 1) {
        // Only the prefix is checked. After COM1 the status goes on to list the other COM ports'
        // reasons.
        QVERIFY2(board.view.linkStatus.startsWith(QStringLiteral(
                     "No port open: several USB serial ports (ttyUSB0, ttyUSB1), choose one in the Port menu; "
                     "COM1 /fake/COM1 does not exist")),
                 qPrintable(board.view.linkStatus));
    }
    // Every COM item still follows the probe.
    for (int k = 1; k <= kPortCount; ++k) {
        // Opening an adapter leaves the COM items exactly as the probe left them: all greyed and
        // unchecked.
        QVERIFY(!board.view.port(k).enabled);
        QVERIFY(!board.view.port(k).checked);
    }
}

// listed puts ttyS0 in the system's list, and setByUser maps COM1 to /dev/ttyS0 explicitly. Only a
// default name with nothing listed behind it is skipped, even though the fake device would open.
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
    ViewedSession board(std::move(devices.owned), ports, system);
    // Set before load(), so the skip already applies to the start-up probe that load() runs.
    board.connection().setSkipUnlistedDefaults(true);
    board.load();

    QCOMPARE(board.port().PortOpen(), opens);
    QCOMPARE(board.view.port(1).enabled, opens);
    QCOMPARE(board.view.port(1).checked, opens);
    if (!opens) {
        // An unlisted default gets its own tip, unlike an open failure, because no open was
        // attempted.
        QCOMPARE(board.view.port(1).tip, QStringLiteral("COM1 /dev/ttyS0 has no serial port behind it"));
        // Not even tried.
        QVERIFY(devices.fake->opens().isEmpty());
        // In this row nothing is listed, so all eight default names share the one "no serial port
        // behind them" clause.
        QVERIFY(board.view.linkStatus.contains(
            QStringLiteral("COM1, COM2, COM3, COM4, COM5, COM6, COM7, COM8 have no serial port behind them")));
    }
}

// The path as Other Port… gives it (the dialog itself: the Port menu's test).
void TestPortChoices::otherPortOpensTypedPath()
{
    // A USB adapter is listed, but the typed path appears nowhere in the system's list.
    // chooseDevice still opens it.
    FakeSystemPorts system;
    *system.ports() = {fakeUsbPort(3)};
    FakeViewedSession board({}, system);
    board.fake->setDevice(QStringLiteral("/fake/rfcomm0"), FakeSerialBackend::Device::Present);
    board.load();
    QCOMPARE(board.view.systemPorts.first().path, QStringLiteral("/fake/ttyUSB3"));

    // The short name in the status comes from the last part of the path, "rfcomm0".
    board.session.chooseDevice(QStringLiteral("/fake/rfcomm0"));
    QCOMPARE(board.fake->openDevice(), QStringLiteral("/fake/rfcomm0"));
    QCOMPARE(board.view.linkStatus, QStringLiteral("rfcomm0 open on /fake/rfcomm0"));
    // No COM port was present at load, so this is the session's first open and it gets the set-up.
    QCOMPARE(board.fake->written(), kSetUp);
}

void TestPortChoices::rescanFindsDeviceThatAppeared()
{
    // An empty present list: load() opens nothing and greys every COM item.
    FakeViewedSession board({});
    board.load();
    QVERIFY(!board.port().PortOpen());
    QVERIFY(!board.view.port(3).enabled);

    // Plugged in after start-up; an adapter appears in the system's list, too.
    board.fake->setDevice(fakeDevice(3), FakeSerialBackend::Device::Present);
    board.fake->setDevice(fakeDevice(6), FakeSerialBackend::Device::Present);
    // Appended after load(), so only the rescan can bring the adapter into the menu.
    board.systemPortList->append(fakeUsbPort(0));
    board.session.rescanPorts();

    // COM3 and COM6 both become choosable, but only the lower one, COM3, is opened, as the probe
    // does at start.
    for (int k = 1; k <= kPortCount; ++k) {
        QCOMPARE(board.view.port(k).enabled, k == 3 || k == 6);
        QCOMPARE(board.view.port(k).checked, k == 3);
    }
    QCOMPARE(board.view.port(3).tip, QStringLiteral("COM3 is /fake/COM3"));
    QCOMPARE(board.fake->openDevice(), fakeDevice(3));
    QCOMPARE(board.view.systemPortLabels(), QStringList({QStringLiteral("ttyUSB0 \u2014 FT232R USB UART")}));
    // COM3 is the first port opened in this session, so it receives the set-up even though it came
    // from a rescan.
    QCOMPARE(board.fake->written(), kSetUp);
}

void TestPortChoices::rescanKeepsOpenPort()
{
    // COM2 and COM5 are present. load() opens COM2, then the menu choice moves the link to COM5.
    FakeViewedSession board({2, 5});
    board.load();
    board.session.chooseComPort(5);
    board.fake->setDevice(fakeDevice(2), FakeSerialBackend::Device::Absent);
    // Cleared, so any byte the rescan sent would show in written().
    board.fake->clearWritten();

    board.session.rescanPorts();
    // The rescan leaves the open COM5 open, yet still re-probes COM2 and greys it with its new
    // reason.
    QCOMPARE(board.fake->openDevice(), fakeDevice(5));
    QVERIFY(board.view.port(5).checked);
    QVERIFY(board.view.port(5).enabled);
    QVERIFY(!board.view.port(2).enabled);
    QCOMPARE(board.view.port(2).tip, QStringLiteral("COM2 /fake/COM2 does not exist"));
    QVERIFY(board.fake->written().isEmpty()); // set up once per run only
}

void TestPortChoices::setUpGoesToFirstPortOpenedFromMenu()
{
    // Two adapters and no COM port: nothing opens at start, the operator
    // chooses.
    FakeSystemPorts system;
    *system.ports() = {fakeUsbPort(0), fakeUsbPort(1)};
    FakeDevices devices({});
    devices.fake->setDevice(fakeUsbPort(0).device, FakeSerialBackend::Device::Present);
    devices.fake->setDevice(fakeUsbPort(1).device, FakeSerialBackend::Device::Present);
    ViewedSession board(std::move(devices.owned), fakePorts(), system);
    board.load();
    QVERIFY(!board.port().PortOpen());
    QVERIFY(!board.session.boardSetUp());
    // The labels show the start-up values from the start.
    QCOMPARE(board.view.speedText, QStringLiteral("50"));
    QCOMPARE(board.view.o2Item, QStringLiteral("20%"));
    // A click without a port moves its label; the set-up puts it back.
    board.session.nextWaveformRate();
    // Without a port the click changes only the label, from 50 to 25.
    QCOMPARE(board.view.speedText, QStringLiteral("25"));
    QVERIFY(devices.fake->written().isEmpty());

    board.session.chooseDevice(board.view.systemPorts.at(1).path);
    QCOMPARE(devices.fake->openDevice(), QStringLiteral("/fake/ttyUSB1"));
    // ttyUSB1 is the first port opened, so it gets the set-up. The set-up also resets the speed
    // label to 50.
    QCOMPARE(devices.fake->written(), kSetUp);
    QCOMPARE(board.view.speedText, QStringLiteral("50"));
    QVERIFY(board.session.boardSetUp());

    // Later opens and a reopen after a pull send nothing.
    board.session.chooseDevice(board.view.systemPorts.at(0).path);
    QCOMPARE(devices.fake->openDevice(), QStringLiteral("/fake/ttyUSB0"));
    // The pull and reopen run on ttyUSB0's own device path, which is the adapter now open.
    devices.fake->loseDevice(QStringLiteral("gone"));
    devices.fake->setDevice(fakeUsbPort(0).device, FakeSerialBackend::Device::Present);
    QTRY_VERIFY_WITH_TIMEOUT(board.port().PortOpen(), 5000);
    // Still exactly one set-up in written(): neither the switch to ttyUSB0 nor the reopen added
    // bytes.
    QCOMPARE(devices.fake->written(), kSetUp);
}

void TestPortChoices::deviceNamedAtStartOpensWithoutProbe()
{
    // COM1 and COM2 are present, but openDeviceAtStart() before load() makes load() open only the
    // named device.
    FakeViewedSession board({1, 2});
    board.fake->setDevice(QStringLiteral("/fake/ttyACM0"), FakeSerialBackend::Device::Present);
    board.session.openDeviceAtStart(QStringLiteral("/fake/ttyACM0"));
    board.load();

    // Opened once, for good; no COM port was tried.
    QCOMPARE(board.fake->opens(), QStringList({QStringLiteral("/fake/ttyACM0")}));
    QCOMPARE(board.view.linkStatus, QStringLiteral("ttyACM0 open on /fake/ttyACM0"));
    QCOMPARE(board.fake->written(), kSetUp);
    for (int k = 1; k <= kPortCount; ++k) {
        // COM items are never probed here, so they stay enabled and choosable while none is
        // checked.
        QVERIFY(board.view.port(k).enabled);
        QVERIFY(!board.view.port(k).checked);
    }

    // A device that cannot be opened says why; COM ports stay choosable and
    // the first of them to open gets the set-up.
    FakeViewedSession failing({1});
    failing.session.openDeviceAtStart(QStringLiteral("/fake/missing"));
    failing.load();
    QCOMPARE(failing.view.linkStatus, QStringLiteral("missing could not be opened: /fake/missing does not exist"));
    QVERIFY(failing.fake->written().isEmpty());
    // COM1 is this session's first successful open, so the set-up goes there.
    failing.session.chooseComPort(1);
    QCOMPARE(failing.fake->written(), kSetUp);

    // A bare name is the device of that name.
    failing.connection().OpenDevice(QStringLiteral("ttyX9"));
    // "ttyX9" has no slash, and the status shows it was resolved to /dev/ttyX9.
    QCOMPARE(failing.view.linkStatus, QStringLiteral("ttyX9 could not be opened: /dev/ttyX9 does not exist"));
}

void TestPortChoices::rescanFindsPtyThatAppeared()
{
    // Uses the real QtSerialBackend. The path inside the temporary directory does not exist yet,
    // so COM1 fails at load.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString device = dir.filePath(QStringLiteral("ttyUSB-later"));
    ViewedSession board(std::make_unique<QtSerialBackend>(), onlyPort1(device));
    board.load();
    QVERIFY(!board.port().PortOpen());
    QCOMPARE(board.view.port(1).tip, QStringLiteral("COM1 %1 does not exist").arg(device));

    PtyPair pty;
    QVERIFY(pty.isValid());
    // A symlink to the pty's slave end makes COM1's mapped path appear, as a device plugged in
    // after start.
    QVERIFY(QFile::link(pty.slavePath(), device));
    board.session.rescanPorts();
    QVERIFY(board.port().PortOpen());
    QVERIFY(board.view.port(1).enabled);
    QVERIFY(board.view.port(1).checked);

    QByteArray got;
    QDeadlineTimer deadline(5000);
    // Reads in 20 ms slices for the bytes still missing, running the event loop between reads so
    // the backend's writes go out. It stops once the set-up has arrived or 5000 ms have passed.
    while (got.size() < kSetUp.size() && !deadline.hasExpired()) {
        QCoreApplication::processEvents();
        got += pty.read(static_cast<int>(kSetUp.size() - got.size()), 20);
    }
    QCOMPARE(got, kSetUp);
}

// No GUI is needed because the view is a fake.
QTEST_GUILESS_MAIN(TestPortChoices)
#include "test_port_choices.moc"
