// The real program recording from the command line: --record on a
// pseudo-terminal given with --port, ended by SIGTERM as a desktop session
// ends it; then --export-csv of that capture, which must be byte for byte the
// CSV recorded live. And --record never replaces files that exist.

#include "protocol/WireFormat.h"
#include "record/CaptureFormat.h"
#include "tests/support/PtyPair.h"
#include "tests/support/StartUpBytes.h"
#include "tests/support/StreamWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

// Each slot starts the real program binary as a child process, so the tests check its exit status,
// its messages and the files it leaves, not its internals.
class TestRecordOptions : public QObject {
    Q_OBJECT

private slots:
    void recordedLiveThenExported();
    void existingFilesAreNeverReplaced_data();
    void existingFilesAreNeverReplaced();
    void exportUnderAFileSizeLimit();
};

namespace {

// Every TALVO_COM1 to TALVO_COM8 is set to an empty value, so whatever the test machine's own
// environment holds for them never reaches the program; the offscreen platform lets it run without
// a display.
QProcessEnvironment programEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (int k = 1; k <= 8; ++k)
        env.insert(QStringLiteral("TALVO_COM%1").arg(k), QString());
    return env;
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs the program to its end; returns its exit status, or -1.
int runToEnd(const QStringList& args, QByteArray* output = nullptr)
{
    QProcess program;
    program.setProcessEnvironment(programEnvironment());
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QStringLiteral(TALVO_TO_PC_PATH), args);
    // A program that fails to start or runs past 60 seconds is killed and reported as -1, the same
    // as a crash, so callers can tell it apart from a failure status the program chose.
    if (!program.waitForStarted() || !program.waitForFinished(60000)) {
        program.kill();
        program.waitForFinished();
        return -1;
    }
    if (output)
        *output = program.readAll();
    return program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
}

} // namespace

void TestRecordOptions::recordedLiveThenExported()
{
    PtyPair pty;
    QVERIFY(pty.isValid());
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString base = dir.filePath(QStringLiteral("bench-run"));

    QProcess program;
    program.setProcessEnvironment(programEnvironment());
    program.setProcessChannelMode(QProcess::MergedChannels);
    // The program is left running; it is ended later by SIGTERM.
    program.start(QStringLiteral(TALVO_TO_PC_PATH),
                  {QStringLiteral("--record"), base, QStringLiteral("--port"), pty.slavePath()});
    QVERIFY2(program.waitForStarted(), qPrintable(program.errorString()));
    // Waiting for the ten start-up bytes proves the port is open and listened to before any board
    // data is written; otherwise the data could arrive before the program reads.
    QCOMPARE(pty.read(10, 15000), kStartUpBytes);

    QByteArray stream;
    StreamWriter board(stream);
    board.text(wire::Status, "Warming up");
    // Forty rounds of three values give 120 readings, enough for the CSV to hold many rows.
    for (int i = 0; i < 40; ++i) {
        board.value(wire::Waveform, 100 + 7 * i);
        board.value(wire::Etco2, 380 + i);
        board.value(wire::Respiration, 12 + i % 5);
    }
    // The text holds a comma and quotes, so the CSV must quote it, and it is written before the
    // Fio2 value that the wait below looks for.
    board.text(wire::Error, "No, \"flow\"");
    board.value(wire::Fio2, 209);
    QVERIFY(pty.write(stream));

    // The live CSV reaches the disk within a second of the last value.
    QTRY_VERIFY_WITH_TIMEOUT(readFile(base + QStringLiteral(".csv")).contains("fio2"), 15000);
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    // SIGTERM must end the run in order: a normal exit with status 0, not death by the signal.
    QVERIFY(program.waitForFinished(15000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);

    const QByteArray live = readFile(base + QStringLiteral(".csv"));
    QVERIFY(live.contains("status") && live.contains("Warming up"));
    // The field is wrapped in quotes and each inner quote is doubled.
    QVERIFY2(live.contains(",error,,,\" No, \"\"flow\"\"\"\r\n"), live.constData());
    const QString out = dir.filePath(QStringLiteral("exported.csv"));
    QByteArray messages;
    // The export must be silent and match the live file byte for byte.
    QCOMPARE(runToEnd({QStringLiteral("--export-csv"), base + QStringLiteral(".tcap"), out}, &messages), 0);
    QVERIFY2(messages.isEmpty(), messages.constData());
    QCOMPARE(readFile(out), live);
}

void TestRecordOptions::existingFilesAreNeverReplaced_data()
{
    QTest::addColumn<QString>("existing");
    // What has the name: a file, or a symbolic link to a file or to nothing.
    QTest::addColumn<QString>("kind");
    QTest::newRow("capture") << ".tcap"
                             << "file";
    QTest::newRow("CSV") << ".csv"
                         << "file";
    QTest::newRow("capture, dangling link") << ".tcap"
                                            << "dangling link";
    QTest::newRow("CSV, dangling link") << ".csv"
                                        << "dangling link";
    QTest::newRow("CSV, link to a file") << ".csv"
                                         << "link";
}

void TestRecordOptions::existingFilesAreNeverReplaced()
{
    QFETCH(QString, existing);
    QFETCH(QString, kind);
    PtyPair pty;
    QVERIFY(pty.isValid());
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString base = dir.filePath(QStringLiteral("kept"));
    // For a plain file the name itself holds the evidence; for a link, the evidence lives in a
    // separate target and the name is the link to it.
    const QString target = kind == u"file" ? base + existing : dir.filePath(QStringLiteral("target"));
    // A dangling link points at a target that is never written.
    if (kind != u"dangling link") {
        QFile f(target);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("evidence");
    }
    if (kind != u"file")
        QVERIFY(QFile::link(target, base + existing));
    QByteArray messages;
    const int status
        = runToEnd({QStringLiteral("--record"), base, QStringLiteral("--port"), pty.slavePath()}, &messages);
    // The refusal must be a failure status the program returns itself, neither success nor a crash
    // or timeout.
    QVERIFY2(status != 0 && status != -1, messages.constData());
    QVERIFY2(messages.contains("--record"), messages.constData());
    QVERIFY2(messages.contains("exists already"), messages.constData());
    if (kind == u"dangling link")
        QVERIFY(!QFileInfo::exists(target)); // never created through the link
    else
        QCOMPARE(readFile(target), QByteArray("evidence"));
    // The name keeps its kind: a link is not swapped for a regular file.
    QCOMPARE(QFileInfo(base + existing).isSymLink(), kind != u"file");
    // It ended before the window opened: the board heard nothing.
    QCOMPARE(pty.read(1, 200), QByteArray());
    // Refusing one name must not create the other file either.
    const QString other = existing == u".csv" ? QStringLiteral(".tcap") : QStringLiteral(".csv");
    QVERIFY(!QFile::exists(base + other));
}

void TestRecordOptions::exportUnderAFileSizeLimit()
{
    // A capture whose CSV is far larger than the limit.
    QTemporaryDir dir;
    const QString capture = dir.filePath(QStringLiteral("in.tcap"));
    const QString out = dir.filePath(QStringLiteral("out.csv"));
    {
        QByteArray bytes;
        capture::appendHeader(bytes, capture::Header{});
        QByteArray stream;
        StreamWriter board(stream);
        for (int i = 0; i < 2000; ++i)
            board.value(wire::Etco2, 385);
        // The stream is cut into records of at most kMaxRecordBytes, each stamped with its byte
        // offset; for a stream 2.5 times that size, three records are written and min clamps the
        // last to the half that remains.
        for (qsizetype at = 0; at < stream.size(); at += capture::kMaxRecordBytes)
            capture::appendRecord(bytes, capture::Direction::In, static_cast<std::uint32_t>(at),
                                  QByteArrayView(stream).sliced(at).first(
                                      std::min<qsizetype>(capture::kMaxRecordBytes, stream.size() - at)));
        QFile f(capture);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    QProcess program;
    program.setProcessEnvironment(programEnvironment());
    program.setProcessChannelMode(QProcess::MergedChannels);
    // The modifier runs in the child before the program starts, so only the export is limited, to
    // 16 KiB of file size; writes beyond it fail with "File too large".
    program.setChildProcessModifier([] {
        const rlimit limit{16 * 1024, 16 * 1024}; // ulimit -f 16
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    program.start(QStringLiteral(TALVO_TO_PC_PATH), {QStringLiteral("--export-csv"), capture, out});
    QVERIFY(program.waitForStarted());
    // A hung export is killed so the test fails instead of blocking.
    if (!program.waitForFinished(60000)) {
        program.kill();
        program.waitForFinished();
        QFAIL("the export did not end");
    }
    const QByteArray messages = program.readAll();
    // Told and ended in order, not killed by SIGXFSZ.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    // Status 1 is the program's own failure, reported after the write error.
    QCOMPARE(program.exitCode(), 1);
    QVERIFY2(messages.contains("cannot write " + QFile::encodeName(out) + ": File too large"), messages.constData());
    // The partial output must not be left under the name asked for.
    QVERIFY(!QFile::exists(out));
    // Hidden files are counted too, so a leftover temporary file fails the test; the one file is
    // the input capture.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1); // nothing left beside it
}

QTEST_GUILESS_MAIN(TestRecordOptions)
#include "test_record_options.moc"
