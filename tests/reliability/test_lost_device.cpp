// A serial adapter pulled while the port is open, and plugged in again, on
// real pseudo-terminals through the window and QSerialPort.

#include "link/QtSerialBackend.h"
#include "tests/reliability/PluggableDevice.h"
#include "tests/reliability/ProcessMeter.h"
#include "tests/support/BoardFixture.h"
#include "tests/support/StartUpBytes.h"
#include "ui/ReadoutLabel.h"
#include "ui/WaveformChart.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QTest>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The start-up commands, as the board receives them.
const QByteArray kStartUp = kStartUpBytes;

// Etco2 38.5, respiration 16 (its header stays current), a Status text and
// a few chart samples.
QByteArray someReadings()
{
    QByteArray out;
    out.append("\x85\x01", 2);
    out.append("\xa8\x14\x20\x30\x2a", 5);
    out.append("\x98\x00OK", 4);
    out.append("\xb0\x10", 2);
    return out;
}

// A window on COM1 = the adapter, loaded and fed some readings.
struct PluggedWindow {
    PluggableDevice device;
    std::unique_ptr<Board> board;
    Form1* window = nullptr;

    bool start()
    {
        if (!device.isValid() || !device.plug())
            return false;
        board = std::make_unique<Board>(std::make_unique<QtSerialBackend>(), onlyPort1(device.path()));
        window = board->window.get();
        window->Load();
        window->show();
        return board->port().PortOpen();
    }

    QStringList shownTexts() const
    {
        QStringList texts;
        for (int r = 0; r < kReadoutCount; ++r)
            texts.append(window->readout(static_cast<Readout>(r))->text());
        return texts;
    }

    QString indicator() const { return window->linkIndicator()->text(); }
};

// Visible windows other than the main one: error boxes that pile up.
int otherVisibleWindows(const QWidget* main)
{
    int count = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w != main && w->isVisible())
            ++count;
    }
    return count;
}

// The line settings of a terminal, read from its own side.
struct TerminalSettings {
    speed_t speed = 0;
    tcflag_t dataBits = 0;
    bool parity = false;
    bool twoStopBits = false;
};

std::optional<TerminalSettings> readSettings(const QString& device)
{
    const int fd = ::open(QFile::encodeName(device).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    termios t{};
    const bool ok = ::tcgetattr(fd, &t) == 0;
    ::close(fd);
    if (!ok)
        return std::nullopt;
    return TerminalSettings{cfgetispeed(&t), t.c_cflag & CSIZE, (t.c_cflag & PARENB) != 0, (t.c_cflag & CSTOPB) != 0};
}

bool setSettings(const QString& device, speed_t speed, tcflag_t dataBits, bool parity, bool twoStopBits)
{
    const int fd = ::open(QFile::encodeName(device).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return false;
    termios t{};
    bool ok = ::tcgetattr(fd, &t) == 0;
    cfsetispeed(&t, speed);
    cfsetospeed(&t, speed);
    t.c_cflag
        = (t.c_cflag & ~(CSIZE | PARENB | CSTOPB)) | dataBits | (parity ? PARENB : 0) | (twoStopBits ? CSTOPB : 0);
    ok = ok && ::tcsetattr(fd, TCSANOW, &t) == 0;
    ::close(fd);
    return ok;
}

} // namespace

class TestLostDevice : public QObject {
    Q_OBJECT
private slots:
    void pulledAdapterIsReportedAndKeepsWhatIsShown();
    void pluggedInAgainIsReopenedWithoutStartUpCommands();
};

// Starts the window on the plugged device, takes the start-up commands and
// has the board send readings until they show.
void startShowingReadings(PluggedWindow& p)
{
    QVERIFY(p.start());
    QCOMPARE(p.device.board()->read(kStartUp.size(), 3000), kStartUp);
    QVERIFY(p.device.board()->write(someReadings()));
    QTRY_COMPARE(p.window->readout(Readout::Respiration)->text(), QStringLiteral("16"));
}

void TestLostDevice::pulledAdapterIsReportedAndKeepsWhatIsShown()
{
    PluggedWindow p;
    startShowingReadings(p);
    if (QTest::currentTestFailed())
        return;
    Form1& w = *p.window;
    BoardSession& session = *p.board->session;
    const QStringList shown = p.shownTexts();
    const QImage chart = w.chart()->image();
    const int sweep = w.chart()->SweepX();
    QCOMPARE(sweep, 4);

    p.device.unplug();
    QTRY_VERIFY(!session.port().PortOpen());
    QVERIFY2(p.indicator().startsWith(QStringLiteral("COM1 lost: %1 went away (").arg(p.device.path())),
             qPrintable(p.indicator()));
    QVERIFY(!w.portAction(1)->isChecked());
    QVERIFY(w.portAction(1)->isEnabled());

    // While the adapter is away the program waits; it must not spin on the
    // dead terminal or on reopening. Generous: well under a fifth of one core.
    const auto cpuBefore = cpuTimeUsed();
    QElapsedTimer wall;
    wall.start();
    QTest::qWait(2000);
    const auto cpu = std::chrono::duration_cast<std::chrono::milliseconds>(cpuTimeUsed() - cpuBefore).count();
    QVERIFY2(cpu < wall.elapsed() / 5, qPrintable(QStringLiteral("%1 ms CPU in %2 ms").arg(cpu).arg(wall.elapsed())));

    QVERIFY(!session.port().PortOpen());
    QVERIFY2(p.indicator().startsWith(QStringLiteral("COM1 lost: ")), qPrintable(p.indicator()));
    QCOMPARE(p.shownTexts(), shown);
    QCOMPARE(w.chart()->SweepX(), sweep);
    QVERIFY(w.chart()->image() == chart);
    QCOMPARE(otherVisibleWindows(&w), 0);
    QVERIFY(!QApplication::activeModalWidget());
}

void TestLostDevice::pluggedInAgainIsReopenedWithoutStartUpCommands()
{
    PluggedWindow p;
    startShowingReadings(p);
    if (QTest::currentTestFailed())
        return;
    Form1& w = *p.window;
    BoardSession& session = *p.board->session;
    const int sweep = w.chart()->SweepX();

    p.device.unplug();
    QTRY_VERIFY(!session.port().PortOpen());
    QTest::qWait(PortConnection::kReopenIntervalMs + 200); // at least one attempt while away

    // Back, but with the line left at other settings by whoever had it.
    QVERIFY(p.device.plug());
    const QString terminal = p.device.board()->slavePath();
    QVERIFY(setSettings(terminal, B19200, CS7, true, true));
    QTRY_VERIFY_WITH_TIMEOUT(session.port().PortOpen(), 5 * PortConnection::kReopenIntervalMs);
    QCOMPARE(p.indicator(), QStringLiteral("COM1 reopened on %1").arg(p.device.path()));
    QVERIFY(w.portAction(1)->isChecked());
    const std::optional<TerminalSettings> line = readSettings(terminal);
    QVERIFY(line);
    QCOMPARE(line->speed, speed_t(B9600));
    QCOMPARE(line->dataBits, tcflag_t(CS8));
    QVERIFY(!line->parity);
    QVERIFY(!line->twoStopBits);

    // Reopening is no start-up: nothing goes to the board.
    QCOMPARE(p.device.board()->read(1, 300), QByteArray());

    // The decoder still holds respiration's header: a bare data byte is
    // respiration; the chart carries on where it stopped.
    QVERIFY(p.device.board()->write(QByteArray("\x12", 1)));
    QTRY_COMPARE(w.readout(Readout::Respiration)->text(), QStringLiteral("18"));
    QCOMPARE(w.chart()->SweepX(), sweep);
    QVERIFY(p.device.board()->write(QByteArray("\xa8\x30", 2)));
    QTRY_COMPARE(w.chart()->SweepX(), sweep + 1);

    // Choosing the port from the menu reopens it, again without start-up
    // commands; a button still sends its own.
    w.portAction(1)->trigger();
    QVERIFY(session.port().PortOpen());
    QCOMPARE(p.indicator(), QStringLiteral("COM1 open on %1").arg(p.device.path()));
    QCOMPARE(p.device.board()->read(1, 300), QByteArray());
    QTest::mouseClick(w.findChild<QWidget*>(QStringLiteral("Zero")), Qt::LeftButton);
    QCOMPARE(p.device.board()->read(1, 3000), QByteArray("Z"));
}

QTEST_MAIN(TestLostDevice)
#include "test_lost_device.moc"
