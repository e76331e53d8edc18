// The real program asked for help, its version or given a bad option, with no
// display and no Qt platform chosen: it must answer on the terminal and end
// without ever trying to open a window.

#include "talvo/Version.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

// Starts the built program as a child process, so the checks cover what the real program does
// before any window could open.
class TestCliProcess : public QObject {
    Q_OBJECT

private slots:
    void answersWithoutADisplay_data();
    void answersWithoutADisplay();
};

// Each row holds the arguments, the exit status, and the first stdout and stderr lines, empty
// where nothing is expected. Usage mistakes end with 2.
void TestCliProcess::answersWithoutADisplay_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("outFirstLine");
    QTest::addColumn<QString>("errFirstLine");

    QTest::newRow("--help") << QStringList{"--help"} << 0
                            << "Usage: talvo_to_pc [--port PATH | --replay CAPTURE] [--record BASE]"
                            << "";
    QTest::newRow("--version") << QStringList{"--version"} << 0
                               << QStringLiteral("talvo_to_pc ") + QLatin1String(talvo::kVersion) << "";
    QTest::newRow("--bogus") << QStringList{"--bogus"} << 2 << ""
                             << "talvo_to_pc: unknown option '--bogus'";
    QTest::newRow("--port without a value") << QStringList{"--port"} << 2 << ""
                                            << "talvo_to_pc: option '--port' needs a value";
    QTest::newRow("--replay with --port") << QStringList{"--replay", "a.cap", "--port", "/dev/null"} << 2 << ""
                                          << "talvo_to_pc: options '--replay' and '--port' cannot be used "
                                             "together: a replay reads its capture, not a serial port";
}

void TestCliProcess::answersWithoutADisplay()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, outFirstLine);
    QFETCH(QString, errFirstLine);

    // The parent's environment minus the display and platform variables leaves the child no
    // display to open a window on.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QLatin1String(name));

    QProcess program;
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(TALVO_TO_PC_PATH), args);
    QVERIFY2(program.waitForStarted(), qPrintable(program.errorString()));
    // A hung program is killed after 30 s and waited on again, so the test fails rather than
    // leaving a child running.
    if (!program.waitForFinished(30000)) {
        program.kill();
        program.waitForFinished();
        QFAIL("the program did not end by itself");
    }

    // Empty lines are skipped, so value(0) gives an empty string when a stream printed nothing,
    // matching the empty expected lines.
    const QStringList out
        = QString::fromUtf8(program.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QStringList err
        = QString::fromUtf8(program.readAllStandardError()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), status);
    QCOMPARE(out.value(0), outFirstLine);
    QCOMPARE(err.value(0), errFirstLine);
    // A usage mistake prints exactly two stderr lines: the mistake, then the hint to ask for help.
    if (status == 2) {
        QCOMPARE(err.size(), 2);
        QCOMPARE(err[1], QStringLiteral("Try 'talvo_to_pc --help'."));
    }
}

QTEST_GUILESS_MAIN(TestCliProcess)
#include "test_cli_process.moc"
