// The real program recording from the command line: --record on a
// pseudo-terminal given with --port, ended by SIGTERM as a desktop session
// ends it; then --export-csv of that capture, which must be byte for byte the
// CSV recorded live. And --record never replaces files that exist.

#include "protocol/WireFormat.h"
#include "tests/support/PtyPair.h"
#include "tests/support/StartUpBytes.h"
#include "tests/support/StreamWriter.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

class TestRecordOptions : public QObject {
    Q_OBJECT

private slots:
    void recordedLiveThenExported();
    void existingFilesAreNeverReplaced_data();
    void existingFilesAreNeverReplaced();
};

namespace {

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
    program.start(QStringLiteral(TALVO_TO_PC_PATH),
                  {QStringLiteral("--record"), base, QStringLiteral("--port"), pty.slavePath()});
    QVERIFY2(program.waitForStarted(), qPrintable(program.errorString()));
    QCOMPARE(pty.read(10, 15000), kStartUpBytes);

    QByteArray stream;
    StreamWriter board(stream);
    board.text(wire::Status, "Warming up");
    for (int i = 0; i < 40; ++i) {
        board.value(wire::Waveform, 100 + 7 * i);
        board.value(wire::Etco2, 380 + i);
        board.value(wire::Respiration, 12 + i % 5);
    }
    board.text(wire::Error, "No, \"flow\"");
    board.value(wire::Fio2, 209);
    QVERIFY(pty.write(stream));

    // The live CSV reaches the disk within a second of the last value.
    QTRY_VERIFY_WITH_TIMEOUT(readFile(base + QStringLiteral(".csv")).contains("fio2"), 15000);
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    QVERIFY(program.waitForFinished(15000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);

    const QByteArray live = readFile(base + QStringLiteral(".csv"));
    QVERIFY(live.contains("status") && live.contains("Warming up"));
    QVERIFY2(live.contains(",error,,,\" No, \"\"flow\"\"\"\r\n"), live.constData());
    const QString out = dir.filePath(QStringLiteral("exported.csv"));
    QByteArray messages;
    QCOMPARE(runToEnd({QStringLiteral("--export-csv"), base + QStringLiteral(".tcap"), out}, &messages), 0);
    QVERIFY2(messages.isEmpty(), messages.constData());
    QCOMPARE(readFile(out), live);
}

void TestRecordOptions::existingFilesAreNeverReplaced_data()
{
    QTest::addColumn<QString>("existing");
    QTest::newRow("capture") << ".tcap";
    QTest::newRow("CSV") << ".csv";
}

void TestRecordOptions::existingFilesAreNeverReplaced()
{
    QFETCH(QString, existing);
    PtyPair pty;
    QVERIFY(pty.isValid());
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString base = dir.filePath(QStringLiteral("kept"));
    {
        QFile f(base + existing);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("evidence");
    }
    QByteArray messages;
    const int status
        = runToEnd({QStringLiteral("--record"), base, QStringLiteral("--port"), pty.slavePath()}, &messages);
    QVERIFY2(status != 0 && status != -1, messages.constData());
    QVERIFY2(messages.contains("--record"), messages.constData());
    QCOMPARE(readFile(base + existing), QByteArray("evidence"));
    // It ended before the window opened: the board heard nothing.
    QCOMPARE(pty.read(1, 200), QByteArray());
    const QString other = existing == u".csv" ? QStringLiteral(".tcap") : QStringLiteral(".csv");
    QVERIFY(!QFile::exists(base + other));
}

QTEST_GUILESS_MAIN(TestRecordOptions)
#include "test_record_options.moc"
