// The simulator as a program: started on a pseudo-terminal in a temporary
// directory, read and decoded like the real program would, given commands,
// given bad command lines, and stopped.

#include "telemetry/Decoder.h"
#include "telemetry/ReadingLog.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <functional>

namespace {

// kStartMs covers process start-up until the first output. kWaitMs covers each later wait and the
// wait for the process to finish.
constexpr int kStartMs = 5000;
constexpr int kWaitMs = 3000;

// The terminal end, opened through the simulator's link as the program would.
class LinkReader {
public:
    // O_NOCTTY keeps the terminal from becoming the test's controlling terminal. O_NONBLOCK keeps
    // read() from waiting once poll() has returned. A failed open leaves fd_ at -1.
    explicit LinkReader(const QString& path)
        : fd_(::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK))
    {
    }
    ~LinkReader() { close(); }
    // Copying is deleted because two copies would close the same descriptor.
    LinkReader(const LinkReader&) = delete;
    LinkReader& operator=(const LinkReader&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    // fd_ is reset to -1, so closing twice, as the destructor does after an explicit close(), does
    // nothing the second time.
    void close()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }
    // Succeeds only if every byte went out in one call.
    bool write(const QByteArray& bytes) { return ::write(fd_, bytes.constData(), bytes.size()) == bytes.size(); }

    // Reads into `received` until `done` says so, the line closes or time runs out.
    bool readUntil(const std::function<bool()>& done, int timeoutMs)
    {
        QDeadlineTimer deadline(timeoutMs);
        // done() is checked before any read, so a condition already met returns true at once.
        while (!done()) {
            if (deadline.hasExpired())
                return false;
            pollfd p{fd_, POLLIN, 0};
            // Waits at most the remaining time, and at least 1 ms. A timeout or poll error goes
            // back to the deadline check.
            if (::poll(&p, 1, int(std::max<qint64>(1, deadline.remainingTime()))) <= 0)
                continue;
            char buffer[4096];
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            // A read of zero or an error ends the wait, returning whether done() holds by then.
            if (n <= 0)
                return done();
            received.append(buffer, n);
            onBytes(QByteArrayView(buffer, n));
        }
        return true;
    }

    QByteArray received;
    // The default does nothing, so a plain reader needs no hook.
    std::function<void(QByteArrayView)> onBytes = [](QByteArrayView) {};

private:
    int fd_;
};

// A reader whose bytes go through the program's decoder.
struct DecodingReader {
    // Members are built in order: reader, table, then decoder with table. The lambda captures
    // this. That pointer stays valid because LinkReader's deleted copy also leaves this struct
    // neither copyable nor movable.
    explicit DecodingReader(const QString& path)
        : reader(path)
        , decoder(table)
    {
        reader.onBytes = [this](QByteArrayView bytes) { decoder.feed(bytes); };
    }
    // True once all eight readouts have shown text and at least 20 waveform samples have been
    // decoded.
    bool showsEverything() const
    {
        for (const Readout r : {Readout::Etco2, Readout::Temperature, Readout::Pressure, Readout::Status,
                                Readout::Respiration, Readout::Flowrate, Readout::Inco2, Readout::Fio2}) {
            if (table.text(r).isEmpty())
                return false;
        }
        return table.samples().size() >= 20;
    }
    bool flowNear(int flow) const
    {
        const QString text = table.text(Readout::Flowrate);
        // Allows ±2 ml/min. Empty text counts as not near.
        return !text.isEmpty() && std::abs(text.toInt() - flow) <= 2;
    }

    LinkReader reader;
    ReadingLog table;
    Decoder decoder;
};

class SimProcess {
public:
    explicit SimProcess(const QString& linkPath)
        : link(linkPath)
    {
    }
    // Kills a simulator still running, for example after a failed check, so none outlives the
    // test.
    ~SimProcess()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(kWaitMs);
        }
    }

    // On a pseudo-terminal linked at `link`.
    void start(const QStringList& extra = {}) { startWith(QStringList{"--pty", link, "--seed", "1"} + extra); }
    // The simulator binary's path comes from the TALVO_BOARD_SIM_PATH build definition. start()
    // above adds a fixed seed.
    void startWith(const QStringList& args) { process.start(QStringLiteral(TALVO_BOARD_SIM_PATH), args); }

    // Waits until the simulator's standard output holds `needle`.
    bool waitForOutput(const QString& needle, int timeoutMs = kWaitMs)
    {
        QDeadlineTimer deadline(timeoutMs);
        for (;;) {
            // Output piles up across calls, so a later wait also matches text printed before it
            // began. Output is read before the running state is checked, so lines printed just
            // before exit still count.
            output += QString::fromLocal8Bit(process.readAllStandardOutput());
            if (output.contains(needle))
                return true;
            if (deadline.hasExpired() || process.state() == QProcess::NotRunning)
                return false;
            process.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
        }
    }

    // SIGTERM must lead to a normal exit with code 0 within kWaitMs.
    bool stop()
    {
        process.terminate(); // SIGTERM
        return process.waitForFinished(kWaitMs) && process.exitStatus() == QProcess::NormalExit
            && process.exitCode() == 0;
    }

    QString link;
    QProcess process;
    QString output;
};

} // namespace

class TestSimProcess : public QObject {
    Q_OBJECT

private slots:
    void servesTelemetryAndTakesCommands();
    void refusesBadCommandLines_data();
    void refusesBadCommandLines();
    void handlesWhatIsAlreadyAtTheLinkPath_data();
    void handlesWhatIsAlreadyAtTheLinkPath();
    void fastModeSendsExactlyTheBytesAskedFor();
    void servesAnExistingDevice();

private:
    // One temporary directory for all the tests. It holds the link paths and is removed with the
    // test object.
    QTemporaryDir dir_;
};

void TestSimProcess::servesTelemetryAndTakesCommands()
{
    SimProcess sim(dir_.filePath("COM1"));
    sim.start();
    // The start-up line names the link and the pseudo-terminal it points to.
    QVERIFY2(sim.waitForOutput(QStringLiteral("talvo_board_sim: serving on %1 -> /dev/pts/").arg(sim.link), kStartMs),
             qPrintable(sim.output));
    const QFileInfo link(sim.link);
    QVERIFY(link.isSymLink());
    QVERIFY(link.symLinkTarget().startsWith("/dev/pts/"));

    {
        // Scoped so this reader closes the line before the reopen below.
        DecodingReader board(sim.link);
        QVERIFY(board.reader.isOpen());
        // Everything shows within about a second of opening the line.
        QVERIFY(board.reader.readUntil([&] { return board.showsEverything(); }, kWaitMs));
        // The flow starts at 100 ml/min, and the status reads " OK" with a leading space.
        QVERIFY2(board.flowNear(100), qPrintable(board.table.text(Readout::Flowrate)));
        QCOMPARE(board.decoder.statusText(), QStringLiteral(" OK"));

        QVERIFY(board.reader.write("F2"));
        QVERIFY(board.reader.readUntil([&] { return board.flowNear(150); }, kWaitMs));
        // The leading and trailing newlines make the match cover a whole output line.
        QVERIFY2(sim.waitForOutput(QStringLiteral("\ncommand: F2 (flow 150 ml/min)\n")), qPrintable(sim.output));
    }

    // The program closes the line and opens it again: the simulator carries
    // on, and the new reader decodes correctly from its first byte.
    QTest::qWait(200);
    // The simulator must survive the reader closing its end.
    QCOMPARE(sim.process.state(), QProcess::Running);
    {
        DecodingReader again(sim.link);
        QVERIFY(again.reader.readUntil([&] { return !again.table.text(Readout::Flowrate).isEmpty(); }, kWaitMs));
        // The flow set by F2 on the first connection still holds on the new one.
        QVERIFY2(again.flowNear(150), qPrintable(again.table.text(Readout::Flowrate)));
        // Z is a command and q is not. Both lines must appear, in that order.
        again.reader.write("Zq");
        QVERIFY2(sim.waitForOutput(QStringLiteral("command: Z (zero calibration)\nunknown byte 0x71 'q'\n")),
                 qPrintable(sim.output));
    }

    QVERIFY(sim.stop());
    // exists() follows the link and is false for a dangling one, so isSymLink() is also checked to
    // be sure the link itself is gone.
    QVERIFY(!QFileInfo::exists(sim.link) && !QFileInfo(sim.link).isSymLink());
}

void TestSimProcess::refusesBadCommandLines_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");

    QTest::newRow("no line") << QStringList{} << "give --pty PATH or --device PATH";
    QTest::newRow("unknown option") << QStringList{"--pty", "x", "--baud", "9600"} << "unknown option '--baud'";
    QTest::newRow("rate out of range") << QStringList{"--pty", "x", "--rr", "99"} << "outside 4..60";
}

// Each refused line must exit with code 2, name the problem and point to --help on standard error,
// print nothing on standard output, and create no link.
void TestSimProcess::refusesBadCommandLines()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);

    QProcess process;
    // Running in the temporary directory means a link for the relative path x would appear there.
    process.setWorkingDirectory(dir_.path());
    process.start(QStringLiteral(TALVO_BOARD_SIM_PATH), args);
    QVERIFY(process.waitForFinished(kWaitMs));
    QCOMPARE(process.exitCode(), 2);
    const QString errors = QString::fromLocal8Bit(process.readAllStandardError());
    QVERIFY2(errors.contains(message), qPrintable(errors));
    QVERIFY(errors.contains("--help"));
    QVERIFY(process.readAllStandardOutput().isEmpty());
    QVERIFY(!QFileInfo(dir_.filePath("x")).isSymLink());
}

void TestSimProcess::handlesWhatIsAlreadyAtTheLinkPath_data()
{
    QTest::addColumn<bool>("regularFile");
    QTest::newRow("regular file is left alone") << true;
    QTest::newRow("stale link is replaced") << false;
}

// A regular file at the link path makes the simulator exit with code 1 and leaves the file's
// contents unchanged. A dangling symbolic link is replaced by one to the pseudo-terminal, and that
// link is removed on stop.
void TestSimProcess::handlesWhatIsAlreadyAtTheLinkPath()
{
    QFETCH(bool, regularFile);

    const QString path = dir_.filePath(regularFile ? "taken" : "stale");
    if (regularFile) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("keep me");
    } else {
        // The link points at a path that does not exist.
        QVERIFY(QFile::link(dir_.filePath("gone-long-ago"), path));
    }

    SimProcess sim(path);
    sim.start();
    if (regularFile) {
        QVERIFY(sim.process.waitForFinished(kStartMs));
        QCOMPARE(sim.process.exitCode(), 1);
        QVERIFY(QString::fromLocal8Bit(sim.process.readAllStandardError()).contains("not a symbolic link"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("keep me"));
    } else {
        QVERIFY2(sim.waitForOutput("serving on", kStartMs), qPrintable(sim.output));
        QVERIFY(QFileInfo(path).symLinkTarget().startsWith("/dev/pts/"));
        QVERIFY(sim.stop());
        QVERIFY(!QFileInfo(path).isSymLink());
    }
}

void TestSimProcess::fastModeSendsExactlyTheBytesAskedFor()
{
    // A fast run stops by itself after the bytes asked for, none dropped and
    // none lost when it closes the line.
    constexpr int kBytes = 300'000;
    SimProcess sim(dir_.filePath("FAST"));
    // Fast mode with a byte limit, so the run ends by itself.
    sim.start({"--fast", "--bytes", QString::number(kBytes)});
    QVERIFY2(sim.waitForOutput("serving on", kStartMs), qPrintable(sim.output));

    DecodingReader board(sim.link);
    // The result is not checked here; the exact byte count below is.
    board.reader.readUntil([&] { return board.reader.received.size() >= kBytes; }, 4 * kWaitMs);
    QVERIFY(sim.process.waitForFinished(kWaitMs));
    QCOMPARE(sim.process.exitCode(), 0);
    QCOMPARE(board.reader.received.size(), kBytes);
    // At about 100 bytes a second of board time, that is some fifty minutes
    // of breathing, at 50 samples a second.
    QVERIFY(board.table.samples().size() > 100'000);
    // With no commands sent, the flow stays at its 100 ml/min default.
    QVERIFY(board.flowNear(100));
}

void TestSimProcess::servesAnExistingDevice()
{
    // A pseudo-terminal's slave stands in for a serial device; the test
    // holds the master, where the program would be.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    // posix_openpt, grantpt and unlockpt must succeed in that order before ptsname names a usable
    // slave. The scope guard closes the master on every exit, including a failed QVERIFY.
    QVERIFY(master >= 0);
    const auto closeMaster = qScopeGuard([master] { ::close(master); });
    QVERIFY(::grantpt(master) == 0 && ::unlockpt(master) == 0);
    const QString device = QString::fromLocal8Bit(::ptsname(master));

    SimProcess sim(device);
    // startWith is used so the line is --device instead of the --pty that start() would add.
    sim.startWith({"--device", device, "--seed", "2"});
    // For a device the serving line names only the path, with no link target.
    QVERIFY2(sim.waitForOutput(QStringLiteral("talvo_board_sim: serving on %1\n").arg(device), kStartMs),
             qPrintable(sim.output));

    ReadingLog table;
    Decoder decoder(table);
    QDeadlineTimer deadline(kWaitMs);
    // Polls 50 ms at a time until a flow reading appears or the deadline passes.
    while (table.text(Readout::Flowrate).isEmpty() && !deadline.hasExpired()) {
        pollfd p{master, POLLIN, 0};
        if (::poll(&p, 1, 50) > 0) {
            char buffer[256];
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n > 0)
                decoder.feed(QByteArrayView(buffer, n));
        }
    }
    const QString flow = table.text(Readout::Flowrate);
    QVERIFY2(!flow.isEmpty() && std::abs(flow.toInt() - 100) <= 2, qPrintable(flow));

    // A command written at the master reaches the simulator, which prints its line.
    QVERIFY(::write(master, "S1", 2) == 2);
    QVERIFY2(sim.waitForOutput(QStringLiteral("\ncommand: S1 (waveform 25 Hz)\n")), qPrintable(sim.output));
    QVERIFY(sim.stop());
}

QTEST_GUILESS_MAIN(TestSimProcess)
#include "test_sim_process.moc"
