// A replay as the session's link in use, on a session with a view of the
// test's own and fake serial devices (or a server on 127.0.0.1): while it
// plays, the link before is closed, nothing the program sends reaches the
// board and the sending says so, and the status names the capture; once it
// ends, the session is back on the very port, device or server it had (or
// probes, if none was open), also after a replay replaced by another; a port
// chosen during a replay is the one that opens; and before the load sequence
// a replay keeps every port closed.

#include "app/BoardSession.h"
#include "app/RecordingControl.h"
#include "record/CaptureFormat.h"
#include "tests/support/FakeBoardView.h"
#include "tests/support/FakeSerialBackend.h"
#include "tests/support/FakeSystemPorts.h"
#include "tests/support/PortMaps.h"

#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

const QString kUsbDevice = QStringLiteral("/fake/ttyUSB0");

struct Session {
    std::unique_ptr<FakeSerialBackend> owned = std::make_unique<FakeSerialBackend>();
    FakeSerialBackend* fake = owned.get();
    FakeBoardView view;
    BoardSession session{view, std::move(owned), fakePorts(), std::make_unique<FakeSystemPorts>()};
    RecordingControl& recording = session.recording();

    explicit Session(std::initializer_list<int> present)
    {
        for (int k : present)
            fake->setDevice(fakeDevice(k), FakeSerialBackend::Device::Present);
        fake->setDevice(kUsbDevice, FakeSerialBackend::Device::Present);
    }
    void load()
    {
        session.openFirstPort();
        session.finishLoad();
    }
};

// A capture of a minute of the board: a byte each second, so it plays on
// for as long as a test takes.
QByteArray minuteCapture()
{
    QByteArray bytes;
    capture::appendHeader(bytes, capture::Header{});
    for (int s = 0; s <= 60; ++s)
        capture::appendRecord(bytes, capture::Direction::In, static_cast<std::uint32_t>(s * 1000), "\x81\x10");
    return bytes;
}

} // namespace

class TestReplayLink : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void backOnTheLinkBefore_data();
    void backOnTheLinkBefore();
    void portChosenDuringAReplayOpens();
    void replayBeforeTheLoadOpensNothing();
    void statusTellsTheEndAndTheDamage_data();
    void statusTellsTheEndAndTheDamage();

private:
    QString write(const QString& name, const QByteArray& bytes);

    QTemporaryDir dir_;
    QString capture_;
};

QString TestReplayLink::write(const QString& name, const QByteArray& bytes)
{
    const QString path = dir_.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

void TestReplayLink::initTestCase()
{
    QVERIFY(dir_.isValid());
    capture_ = write(QStringLiteral("minute.tcap"), minuteCapture());
    QVERIFY(!capture_.isEmpty());
}

void TestReplayLink::backOnTheLinkBefore_data()
{
    QTest::addColumn<QString>("open"); // "COMk", a device's path, "server", or nothing
    QTest::addColumn<QString>("after"); // the device the session is on after the replay
    QTest::newRow("a COM port") << QStringLiteral("COM2") << fakeDevice(2);
    QTest::newRow("a device by its path") << kUsbDevice << kUsbDevice;
    QTest::newRow("a serial device server") << QStringLiteral("server") << QString();
    // COM3 comes while the replay plays: the probe after it finds it.
    QTest::newRow("nothing open: the probe") << QString() << fakeDevice(3);
}

void TestReplayLink::backOnTheLinkBefore()
{
    QFETCH(QString, open);
    QFETCH(QString, after);
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    const QString address = QStringLiteral("tcp://127.0.0.1:%1").arg(server.serverPort());

    Session s(open.isEmpty() ? std::initializer_list<int>{} : std::initializer_list<int>{1, 2});
    s.load();
    if (open.startsWith(QStringLiteral("COM")))
        s.session.chooseComPort(open.mid(3).toInt());
    else if (open == QStringLiteral("server"))
        s.session.chooseDevice(address);
    else if (!open.isEmpty())
        s.session.chooseDevice(open);
    QTRY_COMPARE(s.session.link().isOpen(), !open.isEmpty());
    BoardLink* const before = &s.session.link();
    const QString device = s.session.link().deviceName();
    if (open == QStringLiteral("server")) {
        QTRY_VERIFY(server.hasPendingConnections());
        after = device;
    }
    std::unique_ptr<QTcpSocket> served(server.nextPendingConnection());
    s.fake->clearWritten();

    // A replay, replaced by another: the link before is closed all along.
    QCOMPARE(s.recording.startReplay(capture_), QString());
    QCOMPARE(s.recording.startReplay(capture_), QString());
    QVERIFY(s.session.isPlayingBack());
    QCOMPARE(s.session.link().deviceName(), capture_);
    QCOMPARE(s.view.linkStatus, QStringLiteral("Replaying minute.tcap"));
    QVERIFY(!before->isOpen());
    QVERIFY(!s.fake->isOpen());
    if (served)
        QTRY_COMPARE(served->state(), QAbstractSocket::UnconnectedState);
    // Nothing the program sends reaches the board, and the sending says so.
    QVERIFY(!s.session.sendCommand("Z"));
    s.session.zero();
    s.session.nextSampleFlow();
    QVERIFY(s.fake->written().isEmpty());
    if (served)
        QVERIFY(served->readAll().isEmpty());
    s.fake->setDevice(fakeDevice(3), FakeSerialBackend::Device::Present);

    s.recording.stopReplay();
    QVERIFY(!s.session.isPlayingBack());
    QTRY_VERIFY(s.session.link().isOpen());
    QCOMPARE(s.session.link().deviceName(), after);
    if (!open.isEmpty()) {
        QCOMPARE(&s.session.link(), before);
        QCOMPARE(s.session.link().deviceName(), device);
    }
    if (open == QStringLiteral("server")) {
        QTRY_VERIFY(server.hasPendingConnections()); // the same server, once more
        QVERIFY(!s.fake->isOpen());
    } else {
        QCOMPARE(s.fake->openDevice(), after);
    }
    // The board hears the program again.
    QVERIFY(s.session.sendCommand("Z"));
}

void TestReplayLink::portChosenDuringAReplayOpens()
{
    Session s({1, 2});
    s.load();
    s.session.chooseComPort(2);
    QCOMPARE(s.fake->openDevice(), fakeDevice(2));
    QSignalSpy stopped(&s.recording, &RecordingControl::replayStopped);
    QCOMPARE(s.recording.startReplay(capture_), QString());
    const QStringList opened = s.fake->opens();

    // Only the port chosen opens: COM2, the port before, stays closed.
    s.session.chooseComPort(1);
    QCOMPARE(stopped.count(), 1);
    QVERIFY(!s.recording.isReplaying());
    QVERIFY(!s.session.isPlayingBack());
    QCOMPARE(s.fake->opens(), opened + QStringList{fakeDevice(1)});
    QCOMPARE(s.session.link().deviceName(), fakeDevice(1));
    QCOMPARE(s.view.linkStatus, QStringLiteral("COM1 open on %1").arg(fakeDevice(1)));
}

void TestReplayLink::replayBeforeTheLoadOpensNothing()
{
    // Asked for on the command line: the load sequence opens no port, and
    // the board's start-up commands wait for a real link.
    Session playing({1});
    QCOMPARE(playing.recording.startReplay(capture_), QString());
    playing.load();
    QVERIFY(playing.fake->opens().isEmpty());
    QVERIFY(!playing.session.boardSetUp());

    // Stopped before the load sequence, it opens nothing: the load does,
    // and sets the board up there.
    Session stopped({1});
    QCOMPARE(stopped.recording.startReplay(capture_), QString());
    stopped.recording.stopReplay();
    QVERIFY(stopped.fake->opens().isEmpty());
    stopped.load();
    QCOMPARE(stopped.fake->openDevice(), fakeDevice(1));
    QVERIFY(stopped.session.boardSetUp());
    QVERIFY(!stopped.fake->written().isEmpty());
}

void TestReplayLink::statusTellsTheEndAndTheDamage_data()
{
    QTest::addColumn<bool>("damaged");
    QTest::addColumn<QString>("text");
    QTest::newRow("played to its end") << false << QStringLiteral("Replay of %1 ended");
    QTest::newRow("stopped by damage") << true << QStringLiteral("Replay of %1 stopped at byte ");
}

void TestReplayLink::statusTellsTheEndAndTheDamage()
{
    QFETCH(bool, damaged);
    QFETCH(QString, text);
    QByteArray bytes = minuteCapture();
    const qint64 goodEnd = bytes.size();
    if (damaged) {
        QByteArray record;
        capture::appendRecord(record, capture::Direction::In, 61'000, "\x81\x10\x81\x10");
        bytes.append(record.left(record.size() - 2)); // cut off
    }
    const QString name = damaged ? QStringLiteral("damaged.tcap") : QStringLiteral("whole.tcap");
    const QString capture = write(name, bytes);
    QVERIFY(!capture.isEmpty());
    text = text.arg(name);
    if (damaged)
        text += QString::number(goodEnd);

    Session s({1});
    s.load();
    QSignalSpy finished(&s.recording, &RecordingControl::replayFinished);
    s.recording.setReplaySpeed(ReplaySource::kAsFastAsPossible);
    QCOMPARE(s.recording.startReplay(capture), QString());
    QVERIFY(finished.wait(10'000));
    QVERIFY2(s.view.linkStatus.startsWith(text), qPrintable(s.view.linkStatus));
    QVERIFY(s.session.link().status().text().startsWith(text));
    QVERIFY(!s.fake->isOpen()); // an ended replay still keeps the port closed

    // Moved back, it plays again.
    s.recording.seekReplay(0);
    QCOMPARE(s.session.link().status().state, LinkStatus::State::Replaying);
}

QTEST_GUILESS_MAIN(TestReplayLink)
#include "test_replay_link.moc"
