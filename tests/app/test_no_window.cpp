// talvo_to_pc without a window: with no display (none set, or one set that
// does not answer) and no --no-window it says so in one line and ends with
// status 2; with --no-window it records the board simulator on a
// pseudo-terminal with no display at all, tells the port's opening on
// stderr, ends in order on SIGTERM, SIGINT and SIGHUP (status 0), and its
// capture exports to the very CSV it wrote live. Nobody reading its stderr
// any more ends nothing; a recording stopped by an error (the file size
// limit, as a full disk) makes the exit status say so.

#include "app/NoWindowRun.h"
#include "app/RecordingCommands.h"
#include "record/CaptureReader.h"
#include "tests/support/StartUpBytes.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <cstring>

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

class TestNoWindow : public QObject {
    Q_OBJECT
private slots:
    void noDisplayIsOneLineAndStatus2_data();
    void noDisplayIsOneLineAndStatus2();
    void recordsWithoutADisplayAndEndsInOrder_data();
    void recordsWithoutADisplayAndEndsInOrder();
    void goneReaderOfItsMessagesEndsNothing();
    void aFailedRecordingIsItsExitStatus();
};

namespace {

// The environment of a machine with no screen.
QProcessEnvironment withoutDisplay()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QLatin1String(name));
    return env;
}

// A display number no X server serves here.
QString deadDisplay()
{
    for (int n = 77; n < 200; ++n) {
        if (!QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n))
            && !QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
            return QStringLiteral(":%1").arg(n);
    }
    return {};
}

// The board simulator on a pseudo-terminal at `link`, ended with the test.
struct Simulator {
    QProcess process;
    explicit Simulator(const QString& link)
    {
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral(TALVO_BOARD_SIM),
                      {QStringLiteral("--pty"), link, QStringLiteral("--seconds"), QStringLiteral("120")});
    }
    bool serving()
    {
        if (!process.waitForStarted())
            return false;
        QByteArray said;
        QDeadlineTimer deadline(10'000);
        while (!(said += process.readAll()).contains("serving on") && !deadline.hasExpired())
            process.waitForReadyRead(100);
        return said.contains("serving on");
    }
    ~Simulator()
    {
        process.terminate();
        if (!process.waitForFinished(10'000)) {
            process.kill();
            process.waitForFinished();
        }
    }
};

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

void TestNoWindow::noDisplayIsOneLineAndStatus2_data()
{
    QTest::addColumn<QString>("platform"); // QT_QPA_PLATFORM, empty for unset
    QTest::newRow("nothing set") << QString();
    QTest::newRow("X11 asked for") << QStringLiteral("xcb");
    QTest::newRow("Wayland asked for") << QStringLiteral("wayland");
    QTest::newRow("dead X display") << QStringLiteral("dead X");
    QTest::newRow("dead X display, X11 asked for") << QStringLiteral("xcb dead X");
    QTest::newRow("Wayland display that does not answer") << QStringLiteral("dead Wayland");
    QTest::newRow("Wayland display that takes the connection and never answers") << QStringLiteral("mute Wayland");
    QTest::newRow("mute Wayland display, Wayland asked for") << QStringLiteral("wayland mute Wayland");
}

void TestNoWindow::noDisplayIsOneLineAndStatus2()
{
    QFETCH(QString, platform);
    QProcessEnvironment env = withoutDisplay();
    QTemporaryDir runtime;
    if (platform.contains(QStringLiteral("dead X"))) {
        const QString display = deadDisplay();
        QVERIFY(!display.isEmpty());
        env.insert(QStringLiteral("DISPLAY"), display);
    }
    // A socket left behind by a compositor that has ended: bound, never
    // listened on; or one whose owner takes connections and never answers.
    int listening = -1;
    const auto closeListening = qScopeGuard([&listening] {
        if (listening >= 0)
            ::close(listening);
    });
    if (platform.contains(QStringLiteral("Wayland"))) {
        const QByteArray socket = QFile::encodeName(runtime.filePath(QStringLiteral("wayland-7")));
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        QVERIFY(std::size_t(socket.size()) < sizeof address.sun_path);
        std::memcpy(address.sun_path, socket.constData(), std::size_t(socket.size()));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(fd >= 0);
        QCOMPARE(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        if (platform.contains(QStringLiteral("mute"))) {
            QCOMPARE(::listen(fd, 4), 0);
            listening = fd;
        } else {
            ::close(fd);
        }
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        env.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-7"));
    }
    if (platform.startsWith(QStringLiteral("xcb")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    else if (platform.startsWith(QStringLiteral("wayland")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(TALVO_TO_PC_PATH), {QStringLiteral("--port"), QStringLiteral("/dev/null")});
    QVERIFY(program.waitForFinished(20'000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 2);
    const QString err = QString::fromLocal8Bit(program.readAllStandardError());
    QCOMPARE(err.count(u'\n'), 1);
    QVERIFY2(err.contains(QStringLiteral("display")) && err.contains(QStringLiteral("--no-window")), qPrintable(err));
    QVERIFY(program.readAllStandardOutput().isEmpty());
}

void TestNoWindow::recordsWithoutADisplayAndEndsInOrder_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

void TestNoWindow::recordsWithoutADisplayAndEndsInOrder()
{
    QFETCH(int, signal);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString link = dir.filePath(QStringLiteral("board"));
    QProcess sim;
    sim.setProcessChannelMode(QProcess::MergedChannels);
    sim.start(QStringLiteral(TALVO_BOARD_SIM),
              {QStringLiteral("--pty"), link, QStringLiteral("--seconds"), QStringLiteral("120")});
    QVERIFY(sim.waitForStarted());
    QByteArray simOutput;
    QTRY_VERIFY_WITH_TIMEOUT((simOutput += sim.readAll()).contains("serving on"), 10'000);

    const QString base = dir.filePath(QStringLiteral("unattended"));
    QProcess program;
    program.setProcessEnvironment(withoutDisplay());
    program.start(QStringLiteral(TALVO_TO_PC_PATH),
                  {QStringLiteral("--no-window"), QStringLiteral("--port"), link, QStringLiteral("--record"), base});
    QVERIFY(program.waitForStarted());
    QByteArray err;
    QTRY_VERIFY_WITH_TIMEOUT((err += program.readAllStandardError()).contains("open on"), 20'000);
    // A second or so of the board has reached the files.
    QTRY_VERIFY_WITH_TIMEOUT(contents(base + QStringLiteral(".csv")).count(",waveform,") > 50, 20'000);

    QCOMPARE(::kill(static_cast<pid_t>(program.processId()), signal), 0);
    QVERIFY(program.waitForFinished(20'000));
    err += program.readAllStandardError();
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    sim.terminate();
    QVERIFY(sim.waitForFinished(10'000));

    // One line for the port's opening, naming the device; nothing else went wrong.
    const QList<QByteArray> lines = err.trimmed().split('\n');
    QCOMPARE(std::count_if(lines.begin(), lines.end(), [](const QByteArray& l) { return l.contains("open on"); }), 1);
    QVERIFY2(!err.contains("lost") && !err.contains("could not"), err.constData());

    // The capture names the device, holds the start-up commands once, and
    // exports to exactly the CSV written live.
    QFile captureFile(base + QStringLiteral(".tcap"));
    QVERIFY(captureFile.open(QIODevice::ReadOnly));
    CaptureReader reader(captureFile);
    QVERIFY(reader.readHeader());
    QCOMPARE(reader.header().port, QStringLiteral("board"));
    QByteArray sent;
    capture::Record record;
    while (reader.next(record)) {
        if (record.direction == capture::Direction::Out)
            sent.append(record.bytes);
    }
    QVERIFY(!reader.problem());
    QCOMPARE(sent, kStartUpBytes);

    QString exportErr;
    QTextStream errStream(&exportErr);
    const QString exported = dir.filePath(QStringLiteral("exported.csv"));
    QCOMPARE(exportCsv(base + QStringLiteral(".tcap"), exported, errStream), 0);
    const QByteArray liveCsv = contents(base + QStringLiteral(".csv"));
    QVERIFY(liveCsv.contains(",command,,,s0\r\n"));
    QCOMPARE(contents(exported), liveCsv);
}

void TestNoWindow::goneReaderOfItsMessagesEndsNothing()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString link = dir.filePath(QStringLiteral("board"));
    Simulator sim(link);
    QVERIFY(sim.serving());

    const QString base = dir.filePath(QStringLiteral("unread"));
    QProcess program;
    program.setProcessEnvironment(withoutDisplay());
    program.start(QStringLiteral(TALVO_TO_PC_PATH),
                  {QStringLiteral("--no-window"), QStringLiteral("--port"), link, QStringLiteral("--record"), base});
    QVERIFY(program.waitForStarted());
    // Whoever read its messages has gone before the first of them (the port's opening).
    program.closeReadChannel(QProcess::StandardError);
    QTRY_VERIFY_WITH_TIMEOUT(contents(base + QStringLiteral(".csv")).count(",waveform,") > 50, 20'000);
    QCOMPARE(program.state(), QProcess::Running);

    QCOMPARE(::kill(static_cast<pid_t>(program.processId()), SIGTERM), 0);
    QVERIFY(program.waitForFinished(20'000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
}

void TestNoWindow::aFailedRecordingIsItsExitStatus()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString link = dir.filePath(QStringLiteral("board"));
    Simulator sim(link);
    QVERIFY(sim.serving());

    const QString base = dir.filePath(QStringLiteral("limited"));
    QProcess program;
    program.setProcessEnvironment(withoutDisplay());
    // Files may grow to 16 KiB: the CSV reaches it within seconds, as a full disk would stop it.
    program.setChildProcessModifier([] {
        const rlimit limit{16 * 1024, 16 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    program.start(QStringLiteral(TALVO_TO_PC_PATH),
                  {QStringLiteral("--no-window"), QStringLiteral("--port"), link, QStringLiteral("--record"), base});
    QVERIFY(program.waitForStarted());
    QByteArray err;
    QTRY_VERIFY_WITH_TIMEOUT((err += program.readAllStandardError()).contains("recording stopped"), 60'000);
    QCOMPARE(program.state(), QProcess::Running); // it goes on without the recording

    QCOMPARE(::kill(static_cast<pid_t>(program.processId()), SIGTERM), 0);
    QVERIFY(program.waitForFinished(20'000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), kNoWindowRecordingFailed);
}

QTEST_GUILESS_MAIN(TestNoWindow)
#include "test_no_window.moc"
