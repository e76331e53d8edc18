// End to end: the real window and the board simulator over a pseudo-terminal.

#include "link/QtSerialBackend.h"
#include "tests/support/BoardFixture.h"
#include "ui/ReadoutLabel.h"
#include "ui/WaveformChart.h"

#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

// Qt test class whose single slot drives the window against a running board simulator; QTEST_MAIN
// below creates the application and runs it.
class TestWithSimulator : public QObject {
    Q_OBJECT
private slots:
    void readoutsChartAndFlowFollowTheBoard();
};

namespace {

// Parses with the default locale, so the decimal separator follows the system's settings; text
// that does not parse gives 0, which fails every range checked below except one starting at 0.
double number(const QString& text)
{
    return QLocale().toDouble(text);
}

} // namespace

void TestWithSimulator::readoutsChartAndFlowFollowTheBoard()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The simulator is asked to create its pseudo-terminal link at this path, which lies inside
    // the temporary directory.
    const QString link = dir.filePath(QStringLiteral("COM1"));
    QProcess sim;
    // Merged channels put the simulator's standard output and error into one stream, so every
    // check on simOutput sees both.
    sim.setProcessChannelMode(QProcess::MergedChannels);
    sim.start(QStringLiteral(TALVO_BOARD_SIM),
              {QStringLiteral("--pty"), link, QStringLiteral("--rr"), QStringLiteral("15"), QStringLiteral("--seconds"),
               QStringLiteral("60")});
    QVERIFY(sim.waitForStarted());
    QByteArray simOutput;
    // Output is accumulated across retries; "serving on" signals that the link exists, which must
    // be true before the window tries to open the port.
    QTRY_VERIFY_WITH_TIMEOUT((simOutput += sim.readAll()).contains("serving on"), 5000);

    Board board(std::make_unique<QtSerialBackend>(), onlyPort1(link));
    Form1& window = *board.window;
    window.Load();
    window.show();
    QVERIFY(board.port().PortOpen());

    // Closed range check on a readout's shown text; for example, Respiration is checked against 15
    // to 15 because the simulator was started with --rr 15.
    const auto shows = [&](Readout r, double low, double high) {
        const double v = number(window.readout(r)->text());
        return v >= low && v <= high;
    };
    QTRY_VERIFY_WITH_TIMEOUT(shows(Readout::Respiration, 15, 15), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(shows(Readout::Etco2, 30, 45), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(shows(Readout::Fio2, 19, 23), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(shows(Readout::Pressure, 740, 780), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(shows(Readout::Temperature, 33, 37), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(shows(Readout::Flowrate, 95, 105), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(shows(Readout::Inco2, 0, 3), 5000);
    // A sweep position past 20 shows that waveform samples are reaching the chart, not just the
    // numeric readouts.
    QTRY_VERIFY_WITH_TIMEOUT(window.chart()->SweepX() > 20, 5000);

    // Sample Rate: the board switches to 150 ml/min and reports it.
    QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("Command4")), Qt::LeftButton);
    // Checked at once, not retried: the Flow label changes on the click itself, while the Flowrate
    // readout below waits for the board's own report.
    QCOMPARE(window.findChild<ReadoutLabel*>(QStringLiteral("Flow"))->text(), QStringLiteral("150"));
    QTRY_VERIFY_WITH_TIMEOUT(shows(Readout::Flowrate, 145, 155), 5000);
    QTRY_VERIFY_WITH_TIMEOUT((simOutput += sim.readAll()).contains("command: F2"), 3000);
    // These are the commands the window sends during Load; the log is searched only after F2 has
    // appeared, so all earlier output has been read.
    for (const char* startUp : {"command: s0", "command: f1", "command: t7", "command: n0", "command: o2"})
        QVERIFY2(simOutput.contains(startUp), startUp);
    QVERIFY(!simOutput.contains("unknown"));

    window.Shutdown();
    sim.terminate();
    QVERIFY(sim.waitForFinished(5000));
    QVERIFY(!QFileInfo::exists(link)); // the simulator removed its link
}

QTEST_MAIN(TestWithSimulator)
#include "test_with_simulator.moc"
