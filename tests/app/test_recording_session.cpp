// Recording and replay against a session of the test's own, through the
// narrow interface alone: what the capture's header and the chart's caption
// say about the port in use, when a replay is handed to the session as its
// link and handed back, that the recorder leaves the pipeline it joined, and
// that a recording never replaces a file unless the operator agreed. And on
// the board session before a fake view: the program's end ends a recording in
// order.

#include "app/RecordingCommands.h"
#include "app/RecordingControl.h"
#include "app/RecordingSession.h"
#include "link/BoardLink.h"
#include "record/CaptureReader.h"
#include "telemetry/ChunkPipeline.h"
#include "tests/support/ViewedSession.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

class FakeSession final : public RecordingSession {
    ChunkPipeline pipeline_; // before the replay's link, which plays into it

public:
    // The port in use, if open. Kept as a plain value: GCC at -O1 takes an
    // optional's string, set just after the session is made, for
    // uninitialised.
    bool portOpen = false;
    PortInUse port;
    int byteConsumers = 0;
    int readingConsumers = 0;
    int playBacks = 0;
    std::unique_ptr<BoardLink> replay; // the link in use while a replay plays
    QList<AfterReplay> ended;
    QList<bool> replaying;
    QList<bool> paused;

    std::optional<PortInUse> portInUse() const override
    {
        if (!portOpen)
            return std::nullopt;
        return port;
    }
    std::int64_t nowMs() const override { return 1000; }
    const Decoder& decoder() const override { return pipeline_.decoder(); }
    void addByteConsumer(ByteConsumer& c) override { ++byteConsumers, pipeline_.addByteConsumer(c); }
    void removeByteConsumer(ByteConsumer& c) override { --byteConsumers, pipeline_.removeByteConsumer(c); }
    void addReadingConsumer(ReadingConsumer& c) override { ++readingConsumers, pipeline_.addReadingConsumer(c); }
    void removeReadingConsumer(ReadingConsumer& c) override { --readingConsumers, pipeline_.removeReadingConsumer(c); }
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

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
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
        if (comPort >= 0) {
            session.port = {comPort, device};
            session.portOpen = true;
        }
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
        session.port = {1, QStringLiteral("/dev/ttyS0")};
        session.portOpen = true;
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

    void existingFilesAreNeverReplaced()
    {
        QTemporaryDir dir;
        const QString base = dir.filePath(QStringLiteral("taken"));
        QFile csv(base + QStringLiteral(".csv"));
        QVERIFY(csv.open(QIODevice::WriteOnly));
        csv.write("someone's data");
        csv.close();

        FakeSession session;
        session.port = {1, QStringLiteral("/fake/COM1")};
        session.portOpen = true;
        RecordingControl control(session);
        const QString error = control.startRecording(base);
        QVERIFY2(error.contains(QStringLiteral("exists already")), qPrintable(error));
        QVERIFY(!control.isRecording());
        QVERIFY(!QFile::exists(base + QStringLiteral(".tcap")));
        QCOMPARE(contents(base + QStringLiteral(".csv")), QByteArray("someone's data"));

        // With the operator's agreement (the save dialog asked), both are replaced.
        control.loadDone();
        QCOMPARE(control.startRecording(base, true), QString());
        control.stopRecording();
        QVERIFY(contents(base + QStringLiteral(".csv")).startsWith("time_s,"));
    }

    void theRefusalNamesWhatExists_data()
    {
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("named");
        QTest::newRow("the CSV") << QStringList{QStringLiteral(".csv")} << QStringLiteral("taken.csv exists already;");
        QTest::newRow("the capture") << QStringList{QStringLiteral(".tcap")}
                                     << QStringLiteral("taken.tcap exists already;");
        QTest::newRow("both") << QStringList{QStringLiteral(".tcap"), QStringLiteral(".csv")}
                              << QStringLiteral("taken.tcap and %1taken.csv exist already;");
    }

    void theRefusalNamesWhatExists()
    {
        QFETCH(QStringList, existing);
        QFETCH(QString, named);
        QTemporaryDir dir;
        const QString base = dir.filePath(QStringLiteral("taken"));
        for (const QString& suffix : existing) {
            QFile file(base + suffix);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        if (named.contains(QStringLiteral("%1")))
            named = named.arg(QDir::toNativeSeparators(dir.path() + u'/'));

        // Refused by the control before anything opens, and by the recorder itself.
        FakeSession session;
        RecordingControl control(session);
        const QString early = control.startRecording(base);
        QVERIFY2(early.endsWith(named + QStringLiteral(" a recording never replaces a file")), qPrintable(early));
        Recorder recorder;
        const QString late = recorder.start(base, {});
        QVERIFY2(late.contains(named), qPrintable(late));
    }

    void exitEndsTheRecordingInOrder()
    {
        QTemporaryDir dir;
        const QString base = dir.filePath(QStringLiteral("exit"));
        FakeViewedSession board({1});
        board.load();
        QCOMPARE(board.session.recording().startRecording(base), QString());
        board.fake->receive(QByteArray("\x98 DONE", 6)); // a Status text no header has ended
        while (board.fake->bytesAvailable() > 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        // What File > Exit and closing the window end with.
        board.session.shutDown();
        QVERIFY(!board.session.recording().isRecording());
        // The open text was written at the end, and everything reached the file.
        QVERIFY(contents(base + QStringLiteral(".csv")).endsWith(",status,,, DONE\r\n"));
        QString errText;
        QTextStream err(&errText);
        QCOMPARE(exportCsv(base + QStringLiteral(".tcap"), dir.filePath(QStringLiteral("x.csv")), err), 0);
        QCOMPARE(contents(dir.filePath(QStringLiteral("x.csv"))), contents(base + QStringLiteral(".csv")));
    }
};

QTEST_GUILESS_MAIN(TestRecordingSession)
#include "test_recording_session.moc"
