// Recording and replay against a session of the test's own, through the
// narrow interface alone: what the capture's header and the chart's caption
// say about the port in use, when a replay is handed to the session as its
// link and handed back, and that the recorder leaves the pipeline it joined.

#include "app/RecordingControl.h"
#include "app/RecordingSession.h"
#include "link/BoardLink.h"
#include "record/CaptureReader.h"
#include "telemetry/ChunkPipeline.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

class FakeSession final : public RecordingSession {
    ChunkPipeline pipeline_; // before the replay's link, which plays into it

public:
    std::optional<PortInUse> port;
    int byteConsumers = 0;
    int readingConsumers = 0;
    int playBacks = 0;
    std::unique_ptr<BoardLink> replay; // the link in use while a replay plays
    QList<AfterReplay> ended;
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
    void playBack(std::unique_ptr<BoardLink> link) override { ++playBacks, replay = std::move(link); }
    void endPlayback(AfterReplay after) override { ended.append(after), replay.reset(); }
    void setReplaying(bool on) override { replaying.append(on); }
    void setReplayPaused(bool on) override { paused.append(on); }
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

    void replayIsTheLinkInUseUntilStopped_data()
    {
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<RecordingSession::AfterReplay>("after");
        using After = RecordingSession::AfterReplay;
        QTest::newRow("after the load, back to the link before") << true << After::GoBack;
        QTest::newRow("after the load, a port chosen") << true << After::StayClosed;
        // Before the load sequence, the session leaves the opening to the load.
        QTest::newRow("before the load") << false << After::GoBack;
    }

    void replayIsTheLinkInUseUntilStopped()
    {
        QFETCH(bool, loaded);
        QFETCH(RecordingSession::AfterReplay, after);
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
        QCOMPARE(session.playBacks, 1);
        QVERIFY(session.replay);
        QCOMPARE(session.replay->deviceName(), capture);
        // A second replay replaces the first: the session is not handed back its link between.
        QCOMPARE(control.startReplay(capture), QString());
        QCOMPARE(session.playBacks, 2);
        QVERIFY(session.ended.isEmpty());
        control.stopReplay(after);
        QVERIFY(session.ended == QList<RecordingSession::AfterReplay>{after});
        QVERIFY(!session.replay);
        QCOMPARE(session.replaying.first(), true);
        QCOMPARE(session.replaying.last(), false);
        control.stopReplay();
        QCOMPARE(session.ended.size(), 1);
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
