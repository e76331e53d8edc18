// The program itself (build/talvo_to_pc) asked to end from outside: by a
// termination signal, or by another X client destroying its window. Either
// way it ends as Exit ends it: status 0, its port's lock files gone.

#include "link/PathLock.h"
#include "tests/support/PtyPair.h"
#include "tests/support/StartUpBytes.h"

#include <QProcess>
#include <QTest>

#include <csignal>

namespace {

const QByteArray kStartUp = kStartUpBytes;

// The lock files the program may hold for the pair's terminal.
QStringList lockFiles(const PtyPair& pty)
{
    QStringList present;
    for (const QString& path : {pty.slavePath(), pty.ttyPath()}) {
        const QString file = PathLock::lockFileFor(path);
        if (!file.isEmpty() && QFile::exists(file))
            present.append(file);
    }
    return present;
}

// A process of the test's own, ended by its pid when the test is done.
struct Child {
    QProcess process;
    ~Child()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
};

// An X server of the test's own, on a display number it chose itself.
struct Xserver : Child {
    QString display;
    bool start()
    {
        process.start(QStringLiteral("Xvfb"),
                      {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-noreset"),
                       QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-screen"),
                       QStringLiteral("0"), QStringLiteral("1024x768x24")});
        if (!process.waitForStarted(20000))
            return false;
        QDeadlineTimer deadline(20000);
        QByteArray said;
        // On a busy machine the server may take a while to say its display.
        while (!said.contains('\n') && !deadline.hasExpired() && process.state() == QProcess::Running) {
            process.waitForReadyRead(200);
            said += process.readAllStandardOutput();
        }
        display = u':' + QString::fromLatin1(said.trimmed());
        return said.contains('\n');
    }
};

// The program on COM1 = the pair, started and past its start-up commands.
struct Program : Child {
    bool start(const PtyPair& pty, const QProcessEnvironment& extra = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TALVO_COM1"), pty.slavePath());
        for (const QString& key : extra.keys())
            env.insert(key, extra.value(key));
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(QStringLiteral(TALVO_PROGRAM), {});
        return process.waitForStarted(10000);
    }
    bool endsWithStatus0()
    {
        return process.waitForFinished(20000) && process.exitStatus() == QProcess::NormalExit
            && process.exitCode() == 0;
    }
};

} // namespace

class TestOrderlyEnd : public QObject {
    Q_OBJECT
private slots:
    void signalEndsTheProgramInOrder_data();
    void signalEndsTheProgramInOrder();
    void destroyedWindowEndsTheProgram();
};

void TestOrderlyEnd::signalEndsTheProgramInOrder_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

void TestOrderlyEnd::signalEndsTheProgramInOrder()
{
    QFETCH(int, signal);
    PtyPair pty;
    QVERIFY(pty.isValid());
    Program program;
    QVERIFY(program.start(pty));
    QCOMPARE(pty.read(kStartUp.size(), 30000), kStartUp);
    QVERIFY(!lockFiles(pty).isEmpty());

    QCOMPARE(::kill(static_cast<pid_t>(program.process.processId()), signal), 0);
    QVERIFY(program.endsWithStatus0());
    QCOMPARE(lockFiles(pty), QStringList());
}

void TestOrderlyEnd::destroyedWindowEndsTheProgram()
{
    Xserver x;
    QVERIFY2(x.start(), "Xvfb did not start");
    QProcessEnvironment onX;
    onX.insert(QStringLiteral("DISPLAY"), x.display);
    onX.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));

    PtyPair pty;
    QVERIFY(pty.isValid());
    Program program;
    QVERIFY(program.start(pty, onX));
    QCOMPARE(pty.read(kStartUp.size(), 30000), kStartUp);
    QVERIFY(!lockFiles(pty).isEmpty());

    Child destroyer;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), x.display);
    destroyer.process.setProcessEnvironment(env);
    destroyer.process.start(QStringLiteral(TALVO_X_DESTROY_WINDOW), {QString::number(program.process.processId())});
    QVERIFY(destroyer.process.waitForFinished(30000));
    QCOMPARE(destroyer.process.exitCode(), 0);

    QVERIFY(program.endsWithStatus0());
    QCOMPARE(lockFiles(pty), QStringList());
}

QTEST_GUILESS_MAIN(TestOrderlyEnd)
#include "test_orderly_end.moc"
