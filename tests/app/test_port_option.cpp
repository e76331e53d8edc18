// The real program started with --port on a pseudo-terminal: it opens that
// device instead of probing COM1 to COM8, and the board gets its set-up.

#include "tests/support/PtyPair.h"
#include "tests/support/StartUpBytes.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

class TestPortOption : public QObject {
    Q_OBJECT

private slots:
    void opensThePathAndSendsTheSetUp();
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

QTEST_GUILESS_MAIN(TestPortOption)
#include "test_port_option.moc"
