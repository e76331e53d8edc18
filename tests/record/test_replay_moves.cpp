// A replay paused, resumed and moved: nothing is lost or played twice, a
// seek forward plays every record up to the new position once and in order,
// a seek back starts afresh and ends where a straight play to that position
// ends, and the replay's length is the time of the last record it can play.

#include "record/CaptureLength.h"
#include "record/ReplaySource.h"
#include "telemetry/ChunkPipeline.h"
#include "telemetry/ReadingLog.h"
#include "tests/record/BoardStreams.h"
#include "tests/record/CaptureBytes.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

class TestReplayMoves : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void pauseHoldsTheFlowAndResumeLosesNothing();
    void seekForwardPlaysEveryRecordOnce_data();
    void seekForwardPlaysEveryRecordOnce();
    void seekBackEndsAsAStraightPlayDoes();
    void lengthIsTheLastPlayableRecord_data();
    void lengthIsTheLastPlayableRecord();

private:
    QTemporaryDir dir_;
    QString path_;
    QByteArray boardBytes_; // what the capture's In records hold, in order
    qint64 lastMs_ = 0;
};

namespace {

constexpr int kChunk = 37;
constexpr int kStepMs = 100;

// Every chunk the pipeline passes on, in order; can act on one as it comes.
struct ChunkLog final : ByteConsumer {
    QByteArray bytes;
    std::function<void()> onChunk;
    void consume(QByteArrayView chunk, std::int64_t) override
    {
        bytes += chunk;
        if (onChunk)
            onChunk();
    }
};

// A replay into a pipeline of its own, with logs of what came out of it.
struct Player {
    ChunkPipeline pipeline;
    ChunkLog chunks;
    ReadingLog log;
    ReplaySource replay{pipeline};

    explicit Player(const QString& path)
    {
        log.keepEvents(true);
        pipeline.addByteConsumer(chunks);
        pipeline.addReadingConsumer(log);
        if (!replay.open(path).isEmpty())
            qFatal("the test capture does not open");
    }
    ~Player()
    {
        pipeline.removeReadingConsumer(log);
        pipeline.removeByteConsumer(chunks);
    }
};

QString writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return file.errorString();
    return {};
}

// The events of a straight play that came from records up to `ms`.
QStringList eventsUpTo(const QStringList& events, qint64 ms)
{
    QStringList upTo;
    for (const QString& event : events) {
        if (event.section(u' ', 0, 0).toLongLong() <= ms)
            upTo << event;
    }
    return upTo;
}

} // namespace

void TestReplayMoves::initTestCase()
{
    QVERIFY(dir_.isValid());
    // The board's stream in small records kStepMs apart, a command and a
    // marker now and then, several records sharing a time.
    CaptureBytes capture;
    const QByteArray stream = variedBoardStream(3000);
    std::uint32_t timeMs = 0;
    for (qsizetype at = 0, n = 0; at < stream.size(); at += kChunk, ++n) {
        const QByteArrayView chunk = QByteArrayView(stream).sliced(at, std::min<qsizetype>(kChunk, stream.size() - at));
        capture.in(timeMs, chunk);
        boardBytes_ += chunk;
        if (n % 40 == 7)
            capture.out(timeMs, "\x20\x01");
        if (n % 50 == 20)
            capture::appendMarker(capture.bytes, timeMs, QStringLiteral("marker %1").arg(n));
        if (n % 3 != 0)
            timeMs += kStepMs;
    }
    lastMs_ = timeMs;
    path_ = dir_.filePath(QStringLiteral("run.tcap"));
    QCOMPARE(writeFile(path_, capture.bytes), QString());
}

void TestReplayMoves::pauseHoldsTheFlowAndResumeLosesNothing()
{
    Player player(path_);
    player.replay.setSpeed(ReplaySource::kAsFastAsPossible);
    // Paused from inside the flow, halfway: the turn playing must stop there.
    player.chunks.onChunk = [&] {
        if (player.chunks.bytes.size() >= boardBytes_.size() / 2 && !player.replay.isPaused()) {
            player.replay.pause();
        }
    };
    QSignalSpy finished(&player.replay, &ReplaySource::finished);
    player.replay.start();
    QTRY_VERIFY_WITH_TIMEOUT(player.replay.isPaused(), 10'000);
    const qsizetype atPause = player.chunks.bytes.size();
    const qint64 positionAtPause = player.replay.positionMs();
    // Nothing more comes while paused, however long the event loop turns.
    QTest::qWait(300);
    QCOMPARE(player.chunks.bytes.size(), atPause);
    QCOMPARE(player.replay.positionMs(), positionAtPause);
    QVERIFY(!player.replay.isFinished());

    player.chunks.onChunk = nullptr;
    player.replay.resume();
    QVERIFY(finished.wait(10'000));
    QCOMPARE(player.chunks.bytes, boardBytes_);
    QCOMPARE(player.replay.bytesPlayed(), qint64(boardBytes_.size()));
}

void TestReplayMoves::seekForwardPlaysEveryRecordOnce_data()
{
    QTest::addColumn<bool>("paused");
    QTest::addColumn<int>("speed");
    QTest::newRow("paused at 1x") << true << 1;
    QTest::newRow("playing at 1x") << false << 1;
    QTest::newRow("playing as fast as possible") << false << int(ReplaySource::kAsFastAsPossible);
}

void TestReplayMoves::seekForwardPlaysEveryRecordOnce()
{
    QFETCH(bool, paused);
    QFETCH(int, speed);
    QStringList straight;
    {
        Player player(path_);
        player.replay.setSpeed(ReplaySource::kAsFastAsPossible);
        QSignalSpy finished(&player.replay, &ReplaySource::finished);
        player.replay.start();
        QVERIFY(finished.wait(10'000));
        straight = player.log.events();
    }

    Player player(path_);
    player.replay.setSpeed(speed);
    QSignalSpy finished(&player.replay, &ReplaySource::finished);
    player.replay.start();
    if (paused)
        player.replay.pause();
    const qint64 target = lastMs_ / 2 + kStepMs / 2; // between two records
    player.replay.seek(target);
    QVERIFY(player.replay.isSeeking());
    QTRY_VERIFY_WITH_TIMEOUT(!player.replay.isSeeking() || player.replay.isFinished(), 10'000);
    if (speed != ReplaySource::kAsFastAsPossible)
        QVERIFY(!player.replay.isFinished());
    if (paused) {
        // Paused where it was moved to, with everything up to there shown.
        QVERIFY(player.replay.isPaused());
        QCOMPARE(player.replay.positionMs(), target);
        QCOMPARE(player.log.events(), eventsUpTo(straight, target));
        player.replay.resume();
    } else {
        QVERIFY(player.replay.positionMs() >= target);
    }
    player.replay.setSpeed(ReplaySource::kAsFastAsPossible);
    QVERIFY(finished.count() == 1 || finished.wait(10'000));
    QCOMPARE(player.log.events(), straight);
    QCOMPARE(player.chunks.bytes, boardBytes_);
}

void TestReplayMoves::seekBackEndsAsAStraightPlayDoes()
{
    const qint64 target = lastMs_ / 3;
    // Straight from the start to the position.
    QStringList toTarget;
    {
        Player player(path_);
        player.replay.start();
        player.replay.pause();
        player.replay.seek(target);
        QTRY_VERIFY_WITH_TIMEOUT(!player.replay.isSeeking(), 10'000);
        toTarget = player.log.events();
        QVERIFY(toTarget.size() > 10);
    }

    // Played to the end, then moved back: whatever shows it starts afresh
    // when told, and ends where the straight play ended.
    Player player(path_);
    player.replay.setSpeed(ReplaySource::kAsFastAsPossible);
    QSignalSpy finished(&player.replay, &ReplaySource::finished);
    QSignalSpy restarted(&player.replay, &ReplaySource::restarted);
    connect(&player.replay, &ReplaySource::restarted, this, [&] {
        player.log = ReadingLog();
        player.log.keepEvents(true);
        player.chunks.bytes.clear();
    });
    player.replay.start();
    QVERIFY(finished.wait(10'000));
    player.replay.pause(); // stays paused at the position it is moved to
    player.replay.seek(target);
    QCOMPARE(restarted.count(), 1);
    QVERIFY(!player.replay.isFinished());
    QTRY_VERIFY_WITH_TIMEOUT(!player.replay.isSeeking(), 10'000);
    QCOMPARE(player.log.events(), toTarget);
    QCOMPARE(player.replay.positionMs(), target);
    QVERIFY(player.replay.isPaused());
    QVERIFY(boardBytes_.startsWith(player.chunks.bytes));
    QCOMPARE(player.replay.bytesPlayed(), qint64(player.chunks.bytes.size()));

    // A seek forward from there plays on, never restarting.
    player.replay.resume();
    player.replay.seek(lastMs_ + 60'000);
    QVERIFY(finished.wait(10'000));
    QCOMPARE(restarted.count(), 1);
    QCOMPARE(player.chunks.bytes, boardBytes_);
}

void TestReplayMoves::lengthIsTheLastPlayableRecord_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("lengthMs");
    QTest::addColumn<qint64>("replayEndsAtMs");

    const QByteArray late = CaptureBytes().in(5'000, "\x81\x10").in(5'000, "\x85").in(9'250, "\x10").bytes;
    QTest::newRow("first byte late") << late << qint64(9'250) << qint64(9'250);
    QTest::newRow("no records") << CaptureBytes().bytes << qint64(0) << qint64(0);
    QByteArray cut = CaptureBytes().in(10, "\x81\x10").in(4'000, "\x85\x10").bytes;
    cut.chop(1);
    QTest::newRow("last record cut off") << cut << qint64(10) << qint64(10);
    QByteArray unknownKind = CaptureBytes().in(10, "\x81\x10").in(700, "\x85\x10").bytes;
    unknownKind += QByteArray("X\x10\x27\x00\x00\x01\x00Z", 8); // a record of no known kind
    capture::appendRecord(unknownKind, capture::Direction::In, 20'000, "\x81"); // never reached
    QTest::newRow("garbage in the middle") << unknownKind << qint64(700) << qint64(700);
    const QByteArray backwards = CaptureBytes().in(3'000, "\x81\x10").in(2'000, "\x85\x10").bytes;
    QTest::newRow("time running back") << backwards << qint64(3'000) << qint64(3'000);
}

void TestReplayMoves::lengthIsTheLastPlayableRecord()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, lengthMs);
    QFETCH(qint64, replayEndsAtMs);
    const QString path = dir_.filePath(QStringLiteral("length.tcap"));
    QCOMPARE(writeFile(path, bytes), QString());

    QCOMPARE(CaptureLength::of(path), lengthMs);
    CaptureLength scan;
    QSignalSpy known(&scan, &CaptureLength::known);
    scan.start(path);
    QVERIFY(!scan.isKnown());
    QVERIFY(known.wait(10'000));
    QCOMPARE(known.first().first().toLongLong(), lengthMs);
    QCOMPARE(scan.lengthMs(), lengthMs);

    // The replay's own length, and where it really ends.
    ChunkPipeline pipeline;
    ReplaySource replay(pipeline);
    QCOMPARE(replay.open(path), QString());
    replay.setSpeed(ReplaySource::kAsFastAsPossible);
    QSignalSpy finished(&replay, &ReplaySource::finished);
    replay.start();
    QVERIFY(finished.count() == 1 || finished.wait(10'000));
    QCOMPARE(replay.positionMs(), replayEndsAtMs);
    QTRY_COMPARE(replay.lengthMs(), lengthMs);
}

QTEST_GUILESS_MAIN(TestReplayMoves)
#include "test_replay_moves.moc"
