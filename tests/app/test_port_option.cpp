// The real program started with --port on a pseudo-terminal: it opens that
// device instead of probing COM1 to COM8, and the board gets its set-up. A
// review alone (--review) opens no port and sends nothing, even with a board
// on COM1.

#include "tests/support/PtyPair.h"
#include "tests/support/StartUpBytes.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include <poll.h>

class TestPortOption : public QObject {
    Q_OBJECT

private slots:
    void opensThePathAndSendsTheSetUp();
    void aReviewAloneSendsNothing();
};

void TestPortOption::opensThePathAndSendsTheSetUp()
{
    PtyPair pty;
    QVERIFY(pty.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Had the program probed, it would have found nothing.
    for (int k = 1; k <= 8; ++k)
        env.insert(QStringLiteral("TALVO_COM%1").arg(k), QString());

    QProcess program;
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QStringLiteral(TALVO_TO_PC_PATH), {QStringLiteral("--port"), pty.slavePath()});
    QVERIFY2(program.waitForStarted(), qPrintable(program.errorString()));
    const QByteArray received = pty.read(10, 15000);
    program.kill();
    program.waitForFinished(5000);
    QCOMPARE(received, kStartUpBytes);
}

void TestPortOption::aReviewAloneSendsNothing()
{
    PtyPair pty;
    QVERIFY(pty.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // A board on COM1, where a probe would find it.
    env.insert(QStringLiteral("TALVO_COM1"), pty.slavePath());
    for (int k = 2; k <= 8; ++k)
        env.insert(QStringLiteral("TALVO_COM%1").arg(k), QString());

    // A capture that is not there: the program ends with its reason, having
    // sent the board nothing on the way.
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(TALVO_TO_PC_PATH),
                  {QStringLiteral("--review"), QStringLiteral("/nonexistent/talvo-run.tcap")});
    QVERIFY2(program.waitForStarted(), qPrintable(program.errorString()));
    if (!program.waitForFinished(30000)) {
        program.kill();
        program.waitForFinished(5000);
        QFAIL("the program did not end by itself");
    }
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 1);
    const QString err = QString::fromLocal8Bit(program.readAllStandardError());
    QVERIFY2(err.contains(QStringLiteral("\ntalvo_to_pc: --review: ")) || err.startsWith(QStringLiteral("talvo_to_pc: --review: ")),
             qPrintable(err));
    // Whatever it wrote is in the terminal by now: it has ended.
    pollfd waiting{pty.masterHandle(), POLLIN, 0};
    QVERIFY(::poll(&waiting, 1, 0) >= 0);
    QVERIFY2(!(waiting.revents & POLLIN), pty.read(64, 100).toHex(' ').constData());
}

QTEST_GUILESS_MAIN(TestPortOption)
#include "test_port_option.moc"
