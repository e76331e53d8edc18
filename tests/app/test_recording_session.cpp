// Recording and replay against a session of the test's own, through the
// narrow interface alone: what the capture's header and the chart's caption
// say about the port in use, when the ports are put aside and taken up again
// around a replay, and that the recorder leaves the pipeline it joined.

#include "app/RecordingControl.h"
#include "app/RecordingSession.h"
#include "record/CaptureReader.h"
#include "telemetry/ChunkPipeline.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

class FakeSession final : public RecordingSession {
public:
    std::optional<PortInUse> port;
    int byteConsumers = 0;
    int readingConsumers = 0;
    int left = 0;
    int returned = 0;
    QList<bool> replaying;
    QList<bool> paused;

    std::optional<PortInUse> portInUse() const override { return port; }
    std::int64_t nowMs() const override { return 1000; }
    const Decoder& decoder() const override { return pipeline_.decoder(); }
    void addByteConsumer(ByteConsumer& c) override { ++byteConsumers, pipeline_.addByteConsumer(c); }
    void removeByteConsumer(ByteConsumer& c) override { --byteConsumers, pipeline_.removeByteConsumer(c); }
    void addReadingConsumer(ReadingConsumer& c) override { ++readingConsumers, pipeline_.addReadingConsumer(c); }
    void removeReadingConsumer(ReadingConsumer& c) override
    {
        --readingConsumers, pipeline_.removeReadingConsumer(c);
    }
    ChunkPipeline& pipeline() override { return pipeline_; }
    void leavePortsForReplay() override { ++left; }
    void returnToPorts() override { ++returned; }
    void setReplaying(bool on) override { replaying.append(on); }
    void setReplayPaused(bool on) override { paused.append(on); }

private:
    ChunkPipeline pipeline_;
};

// Records a capture with its header alone through `control`; returns its path.
QString recordCapture(RecordingControl& control, const QTemporaryDir& dir)
{
    const QString base = dir.filePath(QStringLiteral("run"));
    if (!control.startRecording(base).isEmpty())
        return {};
    control.stopRecording();
    return base + QStringLiteral(".tcap");
}

} // namespace

class TestRecordingSession : public QObject {
    Q_OBJECT
private slots:
    void portNamedInHeaderAndCaption_data()
    {
        QTest::addColumn<int>("comPort");
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("headerPort");
        QTest::addColumn<QString>("caption");
        QTest::newRow("a COM item") << 3 << QStringLiteral("/dev/ttyUSB0") << QStringLiteral("COM3")
                                    << QStringLiteral("COM3 (/dev/ttyUSB0)");
        QTest::newRow("a device by its path")
            << 0 << QStringLiteral("/dev/serial/by-id/usb-board") << QStringLiteral("usb-board")
            << QStringLiteral("/dev/serial/by-id/usb-board");
        QTest::newRow("no port") << -1 << QString() << QString() << QStringLiteral("no port open");
    }

    void portNamedInHeaderAndCaption()
    {
        QFETCH(int, comPort);
        QFETCH(QString, device);
        QFETCH(QString, headerPort);
        QFETCH(QString, caption);
        FakeSession session;
        if (comPort >= 0)
            session.port = RecordingSession::PortInUse{comPort, device};
        RecordingControl control(session);
        control.loadDone();
        QCOMPARE(control.chartSource(), caption);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString capture = recordCapture(control, dir);
        QVERIFY(!capture.isEmpty());
        QFile file(capture);
        QVERIFY(file.open(QIODevice::ReadOnly));
        CaptureReader reader(file);
        QVERIFY(reader.readHeader());
        QCOMPARE(reader.header().port, headerPort);
        QCOMPARE(reader.header().device, device);
    }

    void replayPutsPortsAsideAndTakesThemUp_data()
    {
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<int>("after");
        QTest::addColumn<int>("returned");
        QTest::newRow("after the load, back to the ports") << true << int(RecordingControl::ReturnToPorts) << 1;
        QTest::newRow("after the load, a port chosen") << true << int(RecordingControl::StayClosed) << 0;
        // Before the load sequence, the load itself opens the ports.
        QTest::newRow("before the load") << false << int(RecordingControl::ReturnToPorts) << 0;
    }

    void replayPutsPortsAsideAndTakesThemUp()
    {
        QFETCH(bool, loaded);
        QFETCH(int, after);
        QFETCH(int, returned);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QString capture;
        {
            FakeSession recording;
            RecordingControl control(recording);
            control.loadDone();
            capture = recordCapture(control, dir);
        }
        QVERIFY(!capture.isEmpty());

        FakeSession session;
        session.port = RecordingSession::PortInUse{1, QStringLiteral("/dev/ttyS0")};
        RecordingControl control(session);
        if (loaded)
            control.loadDone();
        QCOMPARE(control.startReplay(capture), QString());
        QCOMPARE(session.left, 1);
        // A second replay replaces the first: the ports stay aside.
        QCOMPARE(control.startReplay(capture), QString());
        QCOMPARE(session.left, 1);
        QCOMPARE(session.returned, 0);
        control.stopReplay(static_cast<RecordingControl::AfterReplay>(after));
        QCOMPARE(session.returned, returned);
        QCOMPARE(session.replaying.first(), true);
        QCOMPARE(session.replaying.last(), false);
        control.stopReplay();
        QCOMPARE(session.returned, returned);
    }

    void recorderLeavesThePipeline()
    {
        FakeSession session;
        {
            RecordingControl control(session);
            QCOMPARE(session.byteConsumers, 1);
            // The recorder, and what tells a replay's markers in the status bar.
            QCOMPARE(session.readingConsumers, 2);
        }
        QCOMPARE(session.byteConsumers, 0);
        QCOMPARE(session.readingConsumers, 0);
    }
};

QTEST_GUILESS_MAIN(TestRecordingSession)
#include "test_recording_session.moc"
