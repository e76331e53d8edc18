// The recording's files against the file system: a name taken by a link,
// replacing through a link, the folder removed while recording, and a disk
// that stops taking data while the window's event loop must keep turning.

#include "record/BufferedFile.h"
#include "record/Recorder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

class TestRecordingFiles : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void aLinkTakesTheName_data();
    void aLinkTakesTheName();
    void replacingALinkReplacesTheLinkOnly();
    void removedFolderStopsTheRecording();
    void stalledDiskStopsTheFileNotTheEventLoop_data();
    void stalledDiskStopsTheFileNotTheEventLoop();
};

namespace {

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A pipe nobody reads: its write end takes about 64 kB, then blocks.
struct StuckPipe {
    int fds[2] = {-1, -1};
    StuckPipe() { [[maybe_unused]] const int ok = ::pipe2(fds, O_CLOEXEC); }
    ~StuckPipe()
    {
        // The writer thread blocked on the other end gets EPIPE and ends.
        if (fds[0] >= 0)
            ::close(fds[0]);
        if (fds[1] >= 0)
            ::close(fds[1]);
    }
    int takeWriteEnd() { return std::exchange(fds[1], -1); }
};

} // namespace

void TestRecordingFiles::initTestCase()
{
    // A writer stuck on a pipe is released by closing the pipe's other end.
    std::signal(SIGPIPE, SIG_IGN);
}

void TestRecordingFiles::aLinkTakesTheName_data()
{
    QTest::addColumn<QString>("linked");
    QTest::addColumn<bool>("dangling");
    QTest::newRow("capture, dangling") << ".tcap" << true;
    QTest::newRow("CSV, dangling") << ".csv" << true;
    QTest::newRow("CSV, to a file") << ".csv" << false;
}

void TestRecordingFiles::aLinkTakesTheName()
{
    QFETCH(QString, linked);
    QFETCH(bool, dangling);
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("run"));
    const QString target = dir.filePath(QStringLiteral("target"));
    if (!dangling)
        QVERIFY(writeFile(target, "evidence"));
    QVERIFY(QFile::link(target, base + linked));

    QCOMPARE(Recorder::existingFiles(base), QStringList{base + linked});
    Recorder recorder;
    const QString why = recorder.start(base, {});
    QVERIFY2(why.contains(QStringLiteral("exists already")), qPrintable(why));
    QVERIFY(!recorder.isRecording());
    QCOMPARE(QFileInfo::exists(target), !dangling);
    if (!dangling)
        QCOMPARE(readFile(target), QByteArray("evidence"));
}

void TestRecordingFiles::replacingALinkReplacesTheLinkOnly()
{
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("run"));
    const QString victim = dir.filePath(QStringLiteral("victim.txt"));
    const QString gone = dir.filePath(QStringLiteral("gone.txt"));
    QVERIFY(writeFile(victim, "evidence"));
    QVERIFY(QFile::link(victim, Recorder::csvPath(base)));
    QVERIFY(QFile::link(gone, Recorder::capturePath(base)));

    Recorder recorder;
    const QString why = recorder.start(base, {}, BufferedFile::Creation::Replace);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    recorder.consume("\x81\x10", 0);
    recorder.stop();

    QCOMPARE(readFile(victim), QByteArray("evidence"));
    QVERIFY(!QFileInfo::exists(gone));
    for (const QString& path : {Recorder::csvPath(base), Recorder::capturePath(base)}) {
        const QFileInfo info(path);
        QVERIFY2(!info.isSymLink() && info.isFile(), qPrintable(path));
    }
    QVERIFY(readFile(Recorder::csvPath(base)).startsWith("time_s,"));
    QVERIFY(readFile(Recorder::capturePath(base)).startsWith("TALVOCAP"));
}

void TestRecordingFiles::removedFolderStopsTheRecording()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("session"));
    QVERIFY(QDir().mkpath(folder));
    const QString base = QDir(folder).filePath(QStringLiteral("run"));
    Recorder recorder;
    QSignalSpy failed(&recorder, &Recorder::failed);
    QSignalSpy stopped(&recorder, &Recorder::stopped);
    QCOMPARE(recorder.start(base, {}), QString());
    // The board keeps sending.
    QTimer board;
    QElapsedTimer clock;
    clock.start();
    connect(&board, &QTimer::timeout, &recorder,
            [&recorder, &clock] { recorder.consume("\x81\x10", clock.elapsed()); });
    board.start(20);

    QVERIFY(QDir(folder).removeRecursively());
    // Noticed at the next sync, about a second later.
    QVERIFY(failed.wait(15000));
    QVERIFY2(failed.first().first().toString().contains(QStringLiteral("removed")),
             qPrintable(failed.first().first().toString()));
    QCOMPARE(stopped.count(), 1);
    QVERIFY(!recorder.isRecording());
}

void TestRecordingFiles::stalledDiskStopsTheFileNotTheEventLoop_data()
{
    QTest::addColumn<qsizetype>("maxWaitingBytes");
    QTest::addColumn<int>("maxStallMs");
    QTest::addColumn<QString>("reason");
    QTest::newRow("more waits than the queue holds") << qsizetype(512 * 1024) << 600000 << "does not keep up";
    QTest::newRow("nothing taken for too long") << qsizetype(64 * 1024 * 1024) << 1500 << "took no data";
}

void TestRecordingFiles::stalledDiskStopsTheFileNotTheEventLoop()
{
    QFETCH(qsizetype, maxWaitingBytes);
    QFETCH(int, maxStallMs);
    QFETCH(QString, reason);
    StuckPipe pipe;
    BufferedFile file;
    file.setWaitLimits(maxWaitingBytes, maxStallMs);
    QVERIFY(file.adopt(pipe.takeWriteEnd(), QStringLiteral("stuck.csv")));

    // The window's timers: each turn of the event loop appends and flushes
    // as the recorder does, and keeps counting while the disk takes nothing.
    int ticks = 0;
    int ticksAfterFailure = 0;
    QTimer window;
    connect(&window, &QTimer::timeout, this, [&] {
        ++ticks;
        if (file.failed()) {
            ++ticksAfterFailure;
            return;
        }
        file.append(QByteArray(32 * 1024, 'x'));
        file.flush();
    });
    window.start(100);
    QTRY_VERIFY_WITH_TIMEOUT(file.failed(), 60000);
    QVERIFY2(file.error().contains(reason), qPrintable(file.error()));
    QVERIFY2(file.error().startsWith(QStringLiteral("stuck.csv: ")), qPrintable(file.error()));
    // The pipe took its 64 kB and blocked long before: the loop kept turning.
    QVERIFY(ticks > 3);
    QTRY_VERIFY_WITH_TIMEOUT(ticksAfterFailure >= 3, 30000);
    // Closing a failed file does not wait for the stuck writer.
    QVERIFY(!file.close());
    QVERIFY(!file.isOpen());
}

QTEST_GUILESS_MAIN(TestRecordingFiles)
#include "test_recording_files.moc"
