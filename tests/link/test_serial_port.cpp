// The serial port adapter: settings text, port naming, failures, the fake
// device, and real bytes over a pseudo-terminal through QSerialPort.

#include "link/LineSettings.h"
#include "link/LinkStatus.h"
#include "link/PortMap.h"
#include "link/QtSerialBackend.h"
#include "link/ReceivePump.h"
#include "link/SerialError.h"
#include "link/SerialPort.h"
#include "telemetry/ChunkPipeline.h"
#include "telemetry/Decoder.h"
#include "tests/support/FakeSerialBackend.h"
#include "tests/support/PortMaps.h"
#include "tests/support/PtyPair.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryFile>
#include <QTest>

class TestSerialPort : public QObject {
    Q_OBJECT
private slots:
    void settingsParse_data();
    void settingsParse();
    void malformedSettingsThrow_data();
    void malformedSettingsThrow();
    void portNaming_data();
    void portNaming();
    void failuresCarryReason_data();
    void failuresCarryReason();
    void closedPortRefusesIo();
    void receiveThreshold();
    void commPortOnlyWhileClosed();
    void linkStatusTexts_data();
    void linkStatusTexts();
    void pumpHandsEachChunkToEveryConsumer();
    void pumpIgnoresOtherEvents();
    void ptyDeliversEverythingInOrder();
    void ptyOutputArrivesInOrder();
    void realOpenFailures();
};

void TestSerialPort::settingsParse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("parity");
    QTest::addColumn<int>("dataBits");
    QTest::addColumn<int>("stopBits");
    // The board row is also the value a new port starts with, as the check after a failed
    // setSettings shows.
    QTest::newRow("board") << "9600,n,8,1" << 9600 << int(LineSettings::Parity::None) << 8
                           << int(LineSettings::StopBits::One);
    QTest::newRow("upper case even") << "19200,E,7,2" << 19200 << int(LineSettings::Parity::Even) << 7
                                     << int(LineSettings::StopBits::Two);
    QTest::newRow("odd one and a half") << "1200,o,5,1.5" << 1200 << int(LineSettings::Parity::Odd) << 5
                                        << int(LineSettings::StopBits::OneAndHalf);
    // Spaces around each field are ignored, and parity letters are read in either case, as the E
    // row shows.
    QTest::newRow("spaces") << " 9600 , m , 6 , 1 " << 9600 << int(LineSettings::Parity::Mark) << 6
                            << int(LineSettings::StopBits::One);
}

void TestSerialPort::settingsParse()
{
    QFETCH(QString, text);
    const LineSettings s = LineSettings::parse(text);
    QTEST(s.baud, "baud");
    QTEST(int(s.parity), "parity");
    QTEST(s.dataBits, "dataBits");
    QTEST(int(s.stopBits), "stopBits");
}

// Each text must throw a SerialError whose message names the field at fault. A wrong field count
// is reported with "expected".
void TestSerialPort::malformedSettingsThrow_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("mentions");
    QTest::newRow("empty") << ""
                           << "expected";
    QTest::newRow("three parts") << "9600,n,8"
                                 << "expected";
    QTest::newRow("five parts") << "9600,n,8,1,1"
                                << "expected";
    QTest::newRow("baud text") << "fast,n,8,1"
                               << "baud";
    QTest::newRow("baud zero") << "0,n,8,1"
                               << "baud";
    QTest::newRow("parity x") << "9600,x,8,1"
                              << "parity";
    QTest::newRow("data bits 9") << "9600,n,9,1"
                                 << "data bits";
    QTest::newRow("stop bits 3") << "9600,n,8,3"
                                 << "stop bits";
}

void TestSerialPort::malformedSettingsThrow()
{
    QFETCH(QString, text);
    QFETCH(QString, mentions);
    // The raw pointer is kept after the port takes ownership. It stays valid as long as port
    // lives.
    auto* fake = new FakeSerialBackend;
    SerialPort port{std::unique_ptr<SerialBackend>(fake), PortMap()};
    try {
        port.setSettings(text);
        QFAIL("no error");
    } catch (const SerialError& e) {
        QVERIFY2(e.message().contains(mentions), qPrintable(e.message()));
    }
    // A refused text leaves the settings as they were, here the start-up 9600,n,8,1.
    QCOMPARE(port.Settings(), QStringLiteral("9600,n,8,1")); // unchanged
}

void TestSerialPort::portNaming_data()
{
    QTest::addColumn<int>("port");
    QTest::addColumn<QVariant>("set");
    QTest::addColumn<QString>("device");
#ifdef Q_OS_WIN
    // With no device set, port n gets the system name: COMn on Windows, /dev/ttyS(n-1) elsewhere,
    // so port 8 gives /dev/ttyS7.
    QTest::newRow("system 1") << 1 << QVariant() << "COM1";
    QTest::newRow("system 8") << 8 << QVariant() << "COM8";
#else
    QTest::newRow("system 1") << 1 << QVariant() << "/dev/ttyS0";
    QTest::newRow("system 8") << 8 << QVariant() << "/dev/ttyS7";
#endif
    QTest::newRow("set") << 2 << QVariant(QStringLiteral("/dev/ttyUSB0")) << "/dev/ttyUSB0";
    QTest::newRow("set by-id") << 5 << QVariant(QStringLiteral("/dev/serial/by-id/usb-x-if00"))
                               << "/dev/serial/by-id/usb-x-if00";
    // Setting an empty string removes the port's device, so device() returns nothing rather than
    // the system name.
    QTest::newRow("empty means no device") << 4 << QVariant(QString()) << QString();
}

void TestSerialPort::portNaming()
{
    QFETCH(int, port);
    QFETCH(QVariant, set);
    QFETCH(QString, device);
    PortMap map;
    // Only rows with a valid QVariant set a device; the others fall back to the system naming.
    if (set.isValid())
        map.setDevice(port, set.toString());
    const std::optional<QString> got = map.device(port);
    if (device.isNull())
        QVERIFY(!got.has_value());
    else
        QCOMPARE(got.value_or(QString()), device);
    // Ports 0 and 9 have no device in any map, and PortMap::empty() has no device for any port.
    QVERIFY(!map.device(0));
    QVERIFY(!map.device(9));
    QVERIFY(!PortMap::empty().device(port));
}

void TestSerialPort::failuresCarryReason_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("reason");
    QTest::newRow("absent") << int(FakeSerialBackend::Device::Absent) << "does not exist";
    QTest::newRow("busy") << int(FakeSerialBackend::Device::Busy) << "busy";
    QTest::newRow("not serial") << int(FakeSerialBackend::Device::NotSerial) << "ioctl";
}

void TestSerialPort::failuresCarryReason()
{
    QFETCH(int, state);
    QFETCH(QString, reason);
    auto* fake = new FakeSerialBackend;
    fake->setDevice("/dev/fake3", FakeSerialBackend::Device(state));
    // Ports 3 and 4 both lead to fake3, and port 5 is not in the map. Opening 5 therefore fails
    // for lack of a device before the backend is asked.
    SerialPort port{std::unique_ptr<SerialBackend>(fake), onlyPorts({{3, "/dev/fake3"}, {4, "/dev/fake3"}})};
    port.setCommPort(3);
    try {
        port.setPortOpen(true);
        QFAIL("opened");
    } catch (const SerialError& e) {
        QVERIFY2(e.message().contains(reason), qPrintable(e.message()));
    }
    // A failed open leaves the port closed.
    QVERIFY(!port.PortOpen());

    port.setCommPort(5);
    try {
        port.setPortOpen(true);
        QFAIL("opened without device");
    } catch (const SerialError& e) {
        QVERIFY2(e.message().contains("no device"), qPrintable(e.message()));
    }
}

void TestSerialPort::closedPortRefusesIo()
{
    SerialPort port{std::make_unique<FakeSerialBackend>(), PortMap()};
    QVERIFY_THROWS_EXCEPTION(SerialError, port.Input());
    QVERIFY_THROWS_EXCEPTION(SerialError, port.Output("Z"));
    // Input and Output throw while closed, but InBufferCount answers 0 instead of throwing.
    QCOMPARE(port.InBufferCount(), 0);
}

void TestSerialPort::receiveThreshold()
{
    auto* fake = new FakeSerialBackend;
    fake->setDevice("/dev/fake1", FakeSerialBackend::Device::Present);
    SerialPort port{std::unique_ptr<SerialBackend>(fake), onlyPort1("/dev/fake1")};
    QSignalSpy comm(&port, &SerialPort::OnComm);
    port.setPortOpen(true);
    fake->receive("a");
    // The byte is still buffered, so after "b" two bytes wait and "c" reaches the threshold of 3.
    QCOMPARE(comm.count(), 0); // threshold 0: no notifications

    port.setRThreshold(3);
    fake->receive("b");
    QCOMPARE(comm.count(), 0); // two waiting
    fake->receive("c");
    // One OnComm is raised when the waiting count reaches the threshold, carrying kEventReceive in
    // CommEvent.
    QCOMPARE(comm.count(), 1);
    QCOMPARE(port.CommEvent(), SerialPort::kEventReceive);
    QCOMPARE(port.InBufferCount(), 3);
    // Input hands back everything waiting and empties the buffer.
    QCOMPARE(port.Input(), QByteArray("abc"));
    QCOMPARE(port.InBufferCount(), 0);

    port.Output("F2");
    QCOMPARE(fake->written(), QByteArray("F2"));
}

void TestSerialPort::commPortOnlyWhileClosed()
{
    auto* fake = new FakeSerialBackend;
    fake->setDevice("/dev/fake1", FakeSerialBackend::Device::Present);
    SerialPort port{std::unique_ptr<SerialBackend>(fake), onlyPort1("/dev/fake1")};
    port.setPortOpen(true);
    // Changing the port or the buffer size while open throws and keeps port 1.
    QVERIFY_THROWS_EXCEPTION(SerialError, port.setCommPort(2));
    QVERIFY_THROWS_EXCEPTION(SerialError, port.setInBufferSize(16));
    QCOMPARE(port.CommPort(), 1);
    port.setPortOpen(false);
    port.setCommPort(2);
    QCOMPARE(port.CommPort(), 2);
    // Port 2 is accepted while closed even though this map names only port 1, but 9 is refused
    // outright.
    QVERIFY_THROWS_EXCEPTION(SerialError, port.setCommPort(9));
}

namespace {

// Collects every decoded value of channel 13 (inCO2) as text.
struct Collector final : ReadingConsumer {
    // The test compares these strings against tenthsText of the expected numbers, so it never
    // depends on the exact formatting.
    QStringList values;
    void reading(const Reading& r) override
    {
        if (r.readout == Readout::Inco2)
            values.append(Decoder::tenthsText(r.value, u'.'));
    }
    void waveform(const WaveformSample&) override { }
    void textChanged(Readout, const QString&, std::int64_t) override { }
};

} // namespace

void TestSerialPort::linkStatusTexts_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("port");
    QTest::addColumn<bool>("reconnected");
    QTest::addColumn<bool>("blocked");
    QTest::addColumn<QString>("text");
    using S = LinkStatus::State;
    // Port 0 makes the text use name; a port number shows as COMn. Lost and OpenFailed add the
    // reason after a colon.
    QTest::newRow("no port") << int(S::NoPort) << 0 << false << false << "No serial port open";
    QTest::newRow("COM open") << int(S::Open) << 2 << false << false << "COM2 open on /dev/x";
    QTest::newRow("COM reopened") << int(S::Open) << 2 << true << false << "COM2 reopened on /dev/x";
    QTest::newRow("path open") << int(S::Open) << 0 << false << false << "ttyUSB0 open on /dev/x";
    QTest::newRow("COM blocked") << int(S::Open) << 2 << false << true << "COM2 is not taking output";
    QTest::newRow("path blocked") << int(S::Open) << 0 << false << true << "ttyUSB0 is not taking output";
    QTest::newRow("COM lost") << int(S::Lost) << 3 << false << false << "COM3 lost: gone";
    QTest::newRow("path failed") << int(S::OpenFailed) << 0 << false << false << "ttyUSB0 could not be opened: gone";
}

void TestSerialPort::linkStatusTexts()
{
    LinkStatus status;
    QFETCH(int, state);
    QFETCH(int, port);
    QFETCH(bool, reconnected);
    QFETCH(bool, blocked);
    // Every field is set on each row, so each row also checks which fields its state leaves out of
    // the text.
    status.state = LinkStatus::State(state);
    status.port = port;
    status.name = QStringLiteral("ttyUSB0");
    status.device = QStringLiteral("/dev/x");
    status.reason = QStringLiteral("gone");
    status.reconnected = reconnected;
    status.outputBlocked = blocked;
    QTEST(status.text(), "text");
}

namespace {

// Notes what it got, and may change the pump's list while it consumes.
struct Tap final : ByteConsumer {
    QString name;
    QStringList* log = nullptr;
    // This runs inside consume, so the test can change the pump's list while a chunk is being
    // handed out.
    std::function<void()> onConsume;
    std::int64_t lastTimeMs = -1;
    void consume(QByteArrayView chunk, std::int64_t timeMs) override
    {
        log->append(name + QLatin1Char(':') + QString::fromLatin1(chunk));
        lastTimeMs = timeMs;
        if (onConsume)
            onConsume();
    }
};

} // namespace

void TestSerialPort::pumpHandsEachChunkToEveryConsumer()
{
    auto* fake = new FakeSerialBackend;
    fake->setDevice("/dev/fake1", FakeSerialBackend::Device::Present);
    SerialPort port{std::unique_ptr<SerialBackend>(fake), onlyPort1("/dev/fake1")};
    // A threshold of 1 makes each receive raise OnComm, so the pump drains at once.
    port.setRThreshold(1);
    port.setPortOpen(true);
    ChunkPipeline pump;
    std::int64_t now = 40;
    // The clock captures now by reference, so a chunk is stamped with the value at drain time.
    ReceivePump receiver(port, pump, [&] { return now; });
    QStringList log;
    Tap first, second, late;
    first.name = "first";
    second.name = "second";
    late.name = "late";
    for (Tap* t : {&first, &second, &late})
        t->log = &log;
    pump.addByteConsumer(first);
    pump.addByteConsumer(second);
    // Adding a consumer already present is ignored: first gets each chunk once.
    pump.addByteConsumer(first); // once is enough

    fake->receive("ab");
    QCOMPARE(log, QStringList({"first:ab", "second:ab"}));
    // Stamped with the session's clock when drained.
    QCOMPARE(second.lastTimeMs, 40);

    // The first removes the second and adds another while it consumes: the
    // second is never called again, the newcomer starts with the next chunk.
    log.clear();
    // The hook clears itself, so the list changes only while "cd" is handed out.
    first.onConsume = [&] {
        pump.removeByteConsumer(second);
        pump.addByteConsumer(late);
        first.onConsume = nullptr;
    };
    fake->receive("cd");
    // The removed consumer misses this chunk, and late is not called for it either.
    QCOMPARE(log, QStringList({"first:cd"}));
    log.clear();
    fake->receive("e");
    QCOMPARE(log, QStringList({"first:e", "late:e"}));

    // A consumer that removes itself still leaves the others their chunk.
    log.clear();
    // first removes itself during "f". It still got "f", and late must get "f" as well.
    first.onConsume = [&] { pump.removeByteConsumer(first); };
    fake->receive("f");
    QCOMPARE(log, QStringList({"first:f", "late:f"}));
    log.clear();
    fake->receive("g");
    QCOMPARE(log, QStringList({"late:g"}));
}

void TestSerialPort::pumpIgnoresOtherEvents()
{
    auto* fake = new FakeSerialBackend;
    fake->setDevice("/dev/fake1", FakeSerialBackend::Device::Present);
    SerialPort port{std::unique_ptr<SerialBackend>(fake), onlyPort1("/dev/fake1")};
    port.setPortOpen(true);
    ChunkPipeline pump;
    ReceivePump receiver(port, pump);
    QStringList log;
    Tap tap;
    tap.name = "tap";
    tap.log = &log;
    pump.addByteConsumer(tap);
    fake->receive("xy");
    // The threshold was left at 0, so receive alone raises nothing. Only an explicit kEventReceive
    // makes the pump drain.
    emit port.OnComm(SerialPort::kEventReceive + 1); // not a receive event
    QVERIFY(log.isEmpty());
    QCOMPARE(port.InBufferCount(), 2); // left waiting
    emit port.OnComm(SerialPort::kEventReceive);
    QCOMPARE(log, QStringList({"tap:xy"}));
}

void TestSerialPort::ptyDeliversEverythingInOrder()
{
    PtyPair pty;
    QVERIFY(pty.isValid());
    // A real pseudo-terminal stands in as port 1 through its slave path, with QSerialPort behind
    // it.
    SerialPort port{std::make_unique<QtSerialBackend>(), onlyPort1(pty.slavePath())};
    port.setRThreshold(1);
    port.setPortOpen(true);

    Collector sink;
    ChunkPipeline pipeline;
    pipeline.addReadingConsumer(sink);
    ReceivePump pump(port, pipeline);

    // 120 kB: one inCO2 header, then data bytes 0..127 over and over, so any
    // lost, doubled or reordered byte shows in the sequence of values.
    constexpr int kBytes = 120000;
    QByteArray stream;
    // The byte sets the high bit with channel 13 shifted left by three. Each data byte below is
    // under 128, keeping the high bit clear.
    stream.append(char(0x80 | (13 << 3)));
    // 119999 data bytes must give 119999 values, with value i equal to i % 128. For example, value
    // 130 must be 2.
    for (int i = 0; i < kBytes - 1; ++i)
        stream.append(char(i % 128));
    QVERIFY(pty.write(stream.first(1)));
    // The rest goes in 4096-byte slices, with events processed between writes so the port can read
    // while the writing goes on.
    for (qsizetype at = 1; at < stream.size(); at += 4096) {
        QVERIFY(pty.write(stream.sliced(at, std::min<qsizetype>(4096, stream.size() - at))));
        QCoreApplication::processEvents();
    }
    QTRY_COMPARE_WITH_TIMEOUT(sink.values.size(), kBytes - 1, 20000);
    for (int i = 0; i < kBytes - 1; ++i) {
        // The first wrong value fails with its index and text, so a lost byte shows where the
        // sequence shifted.
        if (sink.values[i] != Decoder::tenthsText(i % 128, u'.'))
            QFAIL(qPrintable(QStringLiteral("value %1 is %2").arg(i).arg(sink.values[i])));
    }
}

void TestSerialPort::ptyOutputArrivesInOrder()
{
    PtyPair pty;
    QVERIFY(pty.isValid());
    SerialPort port{std::make_unique<QtSerialBackend>(), onlyPorts({{2, pty.slavePath()}})};
    port.setCommPort(2);
    port.setPortOpen(true);
    // deviceName reports the device the port number was mapped to.
    QCOMPARE(port.deviceName(), pty.slavePath());
    for (const char* c : {"s0", "f1", "t7"})
        port.Output(c);
    // The three outputs must arrive joined in call order, with nothing added between them.
    QCOMPARE(pty.read(6, 3000), QByteArray("s0f1t7"));
}

void TestSerialPort::realOpenFailures()
{
    const QString missing = QDir::temp().filePath("talvo-no-such-device");
    QTemporaryFile plain;
    QVERIFY(plain.open());
    struct Case {
        QString device;
        QString reason;
    };
    // A missing path must say "does not exist". A plain file must fail with a message that names
    // the file's own path.
    for (const Case& c : {Case{missing, "does not exist"}, Case{plain.fileName(), plain.fileName()}}) {
        SerialPort port{std::make_unique<QtSerialBackend>(), onlyPort1(c.device)};
        try {
            port.setPortOpen(true);
            QFAIL("opened");
        } catch (const SerialError& e) {
            QVERIFY2(e.message().contains(c.reason), qPrintable(e.message()));
        }
        QVERIFY(!port.PortOpen());
    }
}

QTEST_GUILESS_MAIN(TestSerialPort)
#include "test_serial_port.moc"
