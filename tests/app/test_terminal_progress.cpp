// --analyze and --report of a long capture tell how far they have come, on
// standard error, only when it is a terminal: a pseudo-terminal gets the
// percentage line (and it is cleared at the end), a pipe nothing of it.

#include "tests/record/CaptureBytes.h"
#include "tests/support/PtyPair.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Ten minutes of a board sending a value every 20 ms: thousands of records.
QByteArray longCapture()
{
    CaptureBytes c;
    for (std::uint32_t t = 0; t < 600'000; t += 20)
        c.in(t, QByteArrayView("\x81\x10", 2));
    return c.bytes;
}

} // namespace

class TestTerminalProgress : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void shownOnATerminalOnly_data();
    void shownOnATerminalOnly();

private:
    QTemporaryDir dir_;
    QString capture_;
};

void TestTerminalProgress::initTestCase()
{
    QVERIFY(dir_.isValid());
    capture_ = dir_.filePath(QStringLiteral("long.tcap"));
    QFile file(capture_);
    QVERIFY(file.open(QIODevice::WriteOnly));
    const QByteArray bytes = longCapture();
    QCOMPARE(file.write(bytes), bytes.size());
}

void TestTerminalProgress::shownOnATerminalOnly_data()
{
    QTest::addColumn<QStringList>("args"); // %1: a fresh output path
    QTest::addColumn<bool>("terminal");
    const QStringList analyze{QStringLiteral("--analyze"), QStringLiteral("CAPTURE")};
    const QStringList report{QStringLiteral("--report"), QStringLiteral("CAPTURE"), QStringLiteral("OUT")};
    QTest::newRow("--analyze on a terminal") << analyze << true;
    QTest::newRow("--analyze into a pipe") << analyze << false;
    QTest::newRow("--report on a terminal") << report << true;
    QTest::newRow("--report into a pipe") << report << false;
}

void TestTerminalProgress::shownOnATerminalOnly()
{
    QFETCH(QStringList, args);
    QFETCH(bool, terminal);
    args.replaceInStrings(QStringLiteral("CAPTURE"), capture_);
    args.replaceInStrings(QStringLiteral("OUT"),
                          dir_.filePath(QStringLiteral("report of %1.pdf").arg(QTest::currentDataTag()).remove(u'-')));

    PtyPair pty;
    QVERIFY(pty.isValid());
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(env);
    if (terminal)
        program.setStandardErrorFile(pty.ttyPath());
    program.start(QStringLiteral(TALVO_TO_PC_PATH), args);
    QVERIFY2(program.waitForStarted(), qPrintable(program.errorString()));
    if (!program.waitForFinished(120'000)) {
        program.kill();
        program.waitForFinished(5000);
        QFAIL("the program did not end");
    }
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);

    if (!terminal) {
        const QByteArray err = program.readAllStandardError();
        QVERIFY2(!err.contains('%') && !err.contains('\r'), err.constData());
        return;
    }
    // All it wrote is in the terminal by now; the line went up to 100 % and was cleared.
    // The line blanked at the end: a carriage return, blanks, a carriage return.
    QByteArray err;
    const auto cleared = [&err] {
        if (!err.endsWith('\r'))
            return false;
        const qsizetype before = err.lastIndexOf('\r', err.size() - 2);
        const QByteArray blanks = before < 0 ? QByteArray() : err.mid(before + 1, err.size() - before - 2);
        return !blanks.isEmpty() && blanks.trimmed().isEmpty();
    };
    QDeadlineTimer deadline(20'000);
    while (!cleared() && !deadline.hasExpired())
        err += pty.read(1, 100);
    QVERIFY2(cleared(), err.constData());
    QVERIFY2(err.contains(QStringLiteral("talvo_to_pc: %1: 100 %").arg(capture_).toLocal8Bit()), err.constData());
    QVERIFY2(err.contains(": 0 %") || err.contains(": 1 %") || err.contains(": 2 %"), err.constData());
}

QTEST_GUILESS_MAIN(TestTerminalProgress)
#include "test_terminal_progress.moc"
