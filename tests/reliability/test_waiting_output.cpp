// A line that does not take output at once: a peer that does not read, a
// terminal whose output is flow-controlled. The session's commands (the
// window's buttons) wait and go out whole and in order; the port stays open;
// output held back for long is told in the link's status.

#include "app/RecordingControl.h"
#include "link/BoardSettings.h"
#include "link/QtSerialBackend.h"
#include "record/CaptureReader.h"
#include "tests/support/PtyPair.h"
#include "tests/support/ViewedSession.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

const QByteArray kStartUp = "s0f1t7n0o2";

// The session on COM1 = the pair's own link, loaded, start-up commands taken.
struct PtySession {
    PtyPair pty;
    std::unique_ptr<ViewedSession> board;

    bool start()
    {
        if (!pty.isValid())
            return false;
        board = std::make_unique<ViewedSession>(std::make_unique<QtSerialBackend>(), onlyPort1(pty.slavePath()));
        board->load();
        return board->port().PortOpen() && pty.read(kStartUp.size(), 5000) == kStartUp;
    }
    BoardSession& session() { return board->session; }
    const QString& indicator() const { return board->view.linkStatus; }

    // Reads `count` bytes while the program runs on, so that it can hand the
    // line what waits.
    QByteArray receive(qsizetype count, int timeoutMs)
    {
        QByteArray got;
        QDeadlineTimer deadline(timeoutMs);
        while (got.size() < count && !deadline.hasExpired()) {
            got += pty.read(static_cast<int>(count - got.size()), 20);
            QCoreApplication::processEvents();
        }
        return got;
    }
};

// The program's own terminal, opened aside to stop and restart its output.
class OutputSwitch {
public:
    explicit OutputSwitch(const QString& terminal)
        : fd_(::open(QFile::encodeName(terminal).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK))
    {
    }
    ~OutputSwitch()
    {
        if (fd_ >= 0) {
            ::tcflow(fd_, TCOON);
            ::close(fd_);
        }
    }
    bool stop() { return fd_ >= 0 && ::tcflow(fd_, TCOOFF) == 0; }
    bool restart() { return fd_ >= 0 && ::tcflow(fd_, TCOON) == 0; }

private:
    int fd_;
};

} // namespace

class TestWaitingOutput : public QObject {
    Q_OBJECT
private slots:
    void commandsWaitForAPeerThatDoesNotRead();
    void stoppedOutputIsToldAndResumes();
    void commandsAreRecordedAsTheyGoOut();
};

void TestWaitingOutput::commandsWaitForAPeerThatDoesNotRead()
{
    PtySession p;
    QVERIFY(p.start());
    QSignalSpy lost(&p.board->port(), &SerialPort::lost);

    // Far more than the terminal buffers (about 16 kB), with nobody reading.
    constexpr int kClicks = 12000;
    QByteArray expected;
    // From the start-up flow on; the label shows where the clicks got to.
    SampleFlow flow = kStartUpSampleFlow;
    for (int i = 0; i < kClicks; ++i) {
        flow = nextSampleFlow(flow);
        expected += commandFor(flow);
        p.session().nextSampleFlow();
        if (i % 500 == 0)
            QCoreApplication::processEvents();
    }
    QVERIFY(p.board->port().PortOpen());
    QCOMPARE(lost.count(), 0);
    QCOMPARE(p.board->view.flowText, labelOf(flow));
    QVERIFY2(!p.indicator().contains(QStringLiteral("lost")), qPrintable(p.indicator()));

    // Every command arrives, whole and in order, once the peer reads.
    const QByteArray got = p.receive(expected.size(), 60000);
    QCOMPARE(got.size(), expected.size());
    QVERIFY(got == expected);
    QCOMPARE(p.pty.read(1, 200), QByteArray());
    QCOMPARE(lost.count(), 0);
    // The board sends nothing here: the indicator may add how long.
    QVERIFY2(p.indicator().startsWith(QStringLiteral("COM1 open on %1").arg(p.pty.slavePath())),
             qPrintable(p.indicator()));
}

void TestWaitingOutput::stoppedOutputIsToldAndResumes()
{
    PtySession p;
    QVERIFY(p.start());
    QSignalSpy lost(&p.board->port(), &SerialPort::lost);
    OutputSwitch output(p.pty.slavePath());
    QVERIFY(output.stop());

    p.session().zero();
    QVERIFY(p.board->port().PortOpen());
    QTRY_VERIFY_WITH_TIMEOUT(p.indicator().startsWith(QStringLiteral("COM1 is not taking output")),
                             SerialBackend::kOutputBlockedMs + 10000);
    p.session().nextSampleFlow(); // joins the queue behind the first
    QVERIFY(p.board->port().PortOpen());
    QCOMPARE(lost.count(), 0);
    QCOMPARE(p.pty.read(1, 100), QByteArray());

    QVERIFY(output.restart());
    QCOMPARE(p.receive(3, 10000), QByteArray("ZF2"));
    QTRY_VERIFY_WITH_TIMEOUT(p.indicator().startsWith(QStringLiteral("COM1 open on %1").arg(p.pty.slavePath())), 10000);
    QCOMPARE(lost.count(), 0);
}

void TestWaitingOutput::commandsAreRecordedAsTheyGoOut()
{
    PtySession p;
    QVERIFY(p.start());
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("run"));
    RecordingControl& recording = p.session().recording();
    QCOMPARE(recording.startRecording(base), QString());
    QSignalSpy lost(&p.board->port(), &SerialPort::lost);
    OutputSwitch output(p.pty.slavePath());

    // A command held up by the line goes out, and is recorded, once the line
    // takes it again: not at the click.
    QVERIFY(output.stop());
    p.session().zero();
    QTRY_VERIFY_WITH_TIMEOUT(p.indicator().startsWith(QStringLiteral("COM1 is not taking output")),
                             SerialBackend::kOutputBlockedMs + 10000);
    const qint64 resumedAfterMs = recording.recorder().elapsedMs();
    QVERIFY(output.restart());
    QCOMPARE(p.receive(1, 10000), QByteArray("Z"));

    // A command held up when the line is lost never went out: no record.
    QVERIFY(output.stop());
    p.session().nextSampleFlow();
    QCOMPARE(p.pty.read(1, 100), QByteArray());
    p.pty.closeMaster();
    QVERIFY(lost.wait(20000));
    recording.stopRecording();

    QFile file(Recorder::capturePath(base));
    QVERIFY(file.open(QIODevice::ReadOnly));
    CaptureReader reader(file);
    QVERIFY(reader.readHeader());
    QList<QByteArray> sent;
    QList<std::uint32_t> times;
    capture::Record record;
    while (reader.next(record)) {
        if (record.direction == capture::Direction::Out) {
            sent << record.bytes.toByteArray();
            times << record.timeMs;
        }
    }
    QVERIFY2(!reader.problem(), qPrintable(reader.problem().value_or(CaptureProblem{}).reason));
    QCOMPARE(sent, QList<QByteArray>{"Z"});
    QVERIFY2(
        times.first() >= resumedAfterMs,
        qPrintable(QStringLiteral("recorded at %1 ms, resumed after %2 ms").arg(times.first()).arg(resumedAfterMs)));
}

QTEST_GUILESS_MAIN(TestWaitingOutput)
#include "test_waiting_output.moc"
