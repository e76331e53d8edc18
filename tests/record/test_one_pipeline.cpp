// One pipeline for every source: the same board stream through the live path
// (a pseudo-terminal, the receive pump, a recording), through a replay of
// that recording and through its export gives the same readings with the
// same times and the same CSV, also for a recording started in the middle
// of the stream. And a replay never holds the event loop for long, at any
// speed, however many records share one time.

#include "link/QtSerialBackend.h"
#include "link/ReceivePump.h"
#include "link/SerialPort.h"
#include "record/CaptureFormat.h"
#include "record/CsvExport.h"
#include "record/CsvRecorder.h"
#include "record/Recorder.h"
#include "record/ReplaySource.h"
#include "telemetry/ChunkPipeline.h"
#include "telemetry/ReadingLog.h"
#include "tests/record/BoardStreams.h"
#include "tests/support/PortMaps.h"
#include "tests/support/PtyPair.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class TestOnePipeline : public QObject {
    Q_OBJECT
private slots:
    void liveReplayAndExportAgree_data();
    void liveReplayAndExportAgree();
    void replayKeepsTheEventLoopTurning_data();
    void replayKeepsTheEventLoopTurning();
};

namespace {

// Counts what arrives; optionally takes its time over each chunk, like a
// slow window would.
struct ByteTally final : ByteConsumer {
    qint64 bytes = 0;
    int busyMs = 0;
    void consume(QByteArrayView chunk, std::int64_t) override
    {
        bytes += chunk.size();
        if (busyMs > 0) {
            QElapsedTimer busy;
            busy.start();
            while (busy.elapsed() < busyMs) { }
        }
    }
};

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace

void TestOnePipeline::liveReplayAndExportAgree_data()
{
    QTest::addColumn<int>("startAfter"); // bytes the board sent before the recording started
    QTest::newRow("recorded from the first byte") << 0;
    QTest::newRow("started inside a value") << 3;
    QTest::newRow("started inside a text") << int(variedBoardStream(2500).indexOf("WARMING") + 3);
    QTest::newRow("started in the middle of the stream") << 1237;
}

void TestOnePipeline::liveReplayAndExportAgree()
{
    QFETCH(int, startAfter);
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("run"));
    const QByteArray stream = variedBoardStream(2500);

    PtyPair pty;
    QVERIFY(pty.isValid());
    SerialPort port{std::make_unique<QtSerialBackend>(), onlyPort1(pty.slavePath())};
    port.setRThreshold(1);
    port.setPortOpen(true);
    ChunkPipeline live;
    QElapsedTimer clock;
    clock.start();
    ReceivePump pump(port, live, [&] { return clock.elapsed(); });
    ByteTally tally;
    live.addByteConsumer(tally);
    const auto send = [&](QByteArrayView bytes) {
        for (qsizetype at = 0; at < bytes.size(); at += 64) {
            QVERIFY(pty.write(bytes.sliced(at, std::min<qsizetype>(64, bytes.size() - at))));
            QCoreApplication::processEvents();
        }
    };
    send(QByteArrayView(stream).first(startAfter));
    QTRY_COMPARE_WITH_TIMEOUT(tally.bytes, qint64(startAfter), 20'000);

    // The recording and a log of what the live consumers see, from now on.
    Recorder recorder;
    recorder.follow(&live.decoder());
    live.addReadingConsumer(recorder);
    live.addByteConsumer(recorder);
    ReadingLog liveLog;
    liveLog.keepEvents(true);
    Recorder::Source source;
    source.port = QStringLiteral("ttyS9");
    source.clockAtStartMs = clock.elapsed();
    QCOMPARE(recorder.start(base, source), QString());
    live.addReadingConsumer(liveLog);

    const QByteArrayView rest = QByteArrayView(stream).sliced(startAfter);
    send(rest.first(rest.size() / 2));
    live.commandSent("F2", clock.elapsed());
    send(rest.sliced(rest.size() / 2));
    QTRY_COMPARE_WITH_TIMEOUT(tally.bytes, qint64(stream.size()), 20'000);
    recorder.stop();
    const QByteArray liveCsv = contents(Recorder::csvPath(base));
    QVERIFY(liveCsv.count('\n') > 1000);
    QVERIFY(liveCsv.contains(",command,,,F2\r\n"));
    QVERIFY(liveCsv.contains(",waveform,38.5,chart,\r\n")); // the waveform keeps its tenths

    // The capture holds every byte from where the recording could begin: all
    // of it from the first byte, else from the first header after the start.
    QFile captureFile(Recorder::capturePath(base));
    QVERIFY(captureFile.open(QIODevice::ReadOnly));
    CaptureReader reader(captureFile);
    QVERIFY(reader.readHeader());
    QByteArray received;
    capture::Record record;
    while (reader.next(record)) {
        if (record.direction == capture::Direction::In)
            received.append(record.bytes);
    }
    QVERIFY(!received.isEmpty());
    QVERIFY(stream.endsWith(received));
    QVERIFY(received.size() <= rest.size());
    if (startAfter == 0)
        QCOMPARE(received, stream);
    else
        QVERIFY(wire::isHeader(static_cast<std::uint8_t>(received.front())));
    captureFile.close();

    // Export: the capture through a pipeline with the CSV as its only consumer.
    QBuffer exported;
    QVERIFY(exported.open(QIODevice::WriteOnly));
    QVERIFY(captureFile.open(QIODevice::ReadOnly));
    const CsvExportResult result = exportCaptureToCsv(captureFile, exported);
    QVERIFY(result.headerRead && !result.stoppedAt && result.writeError.isEmpty());
    QCOMPARE(exported.data(), liveCsv);

    // Replay as fast as possible into a pipeline of its own: the same CSV,
    // and (recorded from the first byte) the same events at the same times.
    ChunkPipeline again;
    ReadingLog replayLog;
    replayLog.keepEvents(true);
    again.addReadingConsumer(replayLog);
    ReplaySource replay(again);
    QCOMPARE(replay.open(Recorder::capturePath(base)), QString());
    CsvRecorder replayCsv(replay.header().startWallMs);
    again.addReadingConsumer(replayCsv);
    replay.setSpeed(ReplaySource::kAsFastAsPossible);
    QSignalSpy finished(&replay, &ReplaySource::finished);
    replay.start();
    QVERIFY(finished.wait(30'000));
    QCOMPARE(replay.bytesPlayed(), qint64(received.size()));
    QCOMPARE(CsvRecorder::headerRow() + replayCsv.out(), liveCsv);
    if (startAfter == 0) {
        // Live times count from the recording's start on the session's clock.
        QStringList liveEvents;
        for (const QString& line : liveLog.events()) {
            const qsizetype space = line.indexOf(u' ');
            liveEvents << QString::number(line.first(space).toLongLong() - source.clockAtStartMs) + line.sliced(space);
        }
        QCOMPARE(replayLog.events(), liveEvents);
        QCOMPARE(replayLog.readings().size(), liveLog.readings().size());
    }
    port.setPortOpen(false);
}

void TestOnePipeline::replayKeepsTheEventLoopTurning_data()
{
    QTest::addColumn<int>("records");
    QTest::addColumn<int>("spacingMs"); // between two records' times
    QTest::addColumn<int>("speed");
    QTest::newRow("every record at one time") << 1500 << 0 << 1;
    QTest::newRow("a big capture at 20x") << 1500 << 1 << 20;
    QTest::newRow("as fast as possible") << 1000 << 1 << int(ReplaySource::kAsFastAsPossible);
}

void TestOnePipeline::replayKeepsTheEventLoopTurning()
{
    QFETCH(int, records);
    QFETCH(int, spacingMs);
    QFETCH(int, speed);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("dense.tcap"));
    QByteArray capture;
    capture::appendHeader(capture, capture::Header{});
    for (int i = 0; i < records; ++i)
        capture::appendRecord(capture, capture::Direction::In, static_cast<std::uint32_t>(i * spacingMs), "\x81\x10");
    writeFile(path, capture);

    // Each chunk takes a millisecond to consume: far more than a 20x replay
    // of records a millisecond apart leaves it.
    ChunkPipeline pipeline;
    ByteTally slow;
    slow.busyMs = 1;
    pipeline.addByteConsumer(slow);
    ReplaySource replay(pipeline);
    QCOMPARE(replay.open(path), QString());
    replay.setSpeed(speed);

    // Between two turns of the event loop: the wall time, and the work done
    // (chunks of a millisecond each), which no other load on the machine
    // changes.
    QElapsedTimer sinceTurn;
    qint64 longestMs = 0;
    qint64 mostWorkMs = 0;
    qint64 bytesAtTurn = 0;
    bool sawBehind = false;
    QTimer turns;
    turns.setInterval(5);
    QObject::connect(&turns, &QTimer::timeout, [&] {
        longestMs = std::max(longestMs, sinceTurn.restart());
        mostWorkMs = std::max(mostWorkMs, (slow.bytes - bytesAtTurn) / 2 * slow.busyMs);
        bytesAtTurn = slow.bytes;
        sawBehind = sawBehind || replay.isBehind();
    });
    QSignalSpy finished(&replay, &ReplaySource::finished);
    sinceTurn.start();
    turns.start();
    replay.start();
    QVERIFY(finished.wait(60'000));
    longestMs = std::max(longestMs, sinceTurn.elapsed());
    mostWorkMs = std::max(mostWorkMs, (slow.bytes - bytesAtTurn) / 2 * slow.busyMs);
    turns.stop();

    QCOMPARE(slow.bytes, qint64(2 * records));
    QVERIFY2(mostWorkMs < 100, qPrintable(QStringLiteral("%1 ms of work between two turns").arg(mostWorkMs)));
    // The wall time allows for a machine busy with other work.
    QVERIFY2(longestMs < 500, qPrintable(QStringLiteral("the event loop waited %1 ms").arg(longestMs)));
    // A pace the machine cannot keep says so; as fast as possible is no pace.
    QCOMPARE(sawBehind, speed != ReplaySource::kAsFastAsPossible);
}

QTEST_GUILESS_MAIN(TestOnePipeline)
#include "test_one_pipeline.moc"
