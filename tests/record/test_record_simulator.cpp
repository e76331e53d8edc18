// End to end: the board simulator over a pseudo-terminal, recorded for a few
// seconds by the real window and session, then replayed into a fresh window
// and exported: the same decoded values, the same final readouts, the same
// chart image as live.

#include "app/RecordingCommands.h"
#include "app/RecordingControl.h"
#include "link/QtSerialBackend.h"
#include "tests/support/BoardFixture.h"
#include "ui/ReadoutLabel.h"
#include "ui/WaveformChart.h"

#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class TestRecordSimulator : public QObject {
    Q_OBJECT
private slots:
    void recordReplayAndExportShowWhatWasLive();
};

namespace {

QStringList readoutTexts(const Form1& window)
{
    QStringList texts;
    for (int r = 0; r < kReadoutCount; ++r)
        texts << window.readout(static_cast<Readout>(r))->text();
    return texts;
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

void TestRecordSimulator::recordReplayAndExportShowWhatWasLive()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString link = dir.filePath(QStringLiteral("COM1"));
    QProcess sim;
    sim.setProcessChannelMode(QProcess::MergedChannels);
    sim.start(QStringLiteral(TALVO_BOARD_SIM),
              {QStringLiteral("--pty"), link, QStringLiteral("--seconds"), QStringLiteral("60")});
    QVERIFY(sim.waitForStarted());
    QByteArray simOutput;
    QTRY_VERIFY_WITH_TIMEOUT((simOutput += sim.readAll()).contains("serving on"), 5000);

    const QString base = dir.filePath(QStringLiteral("sim"));
    Board live(std::make_unique<QtSerialBackend>(), onlyPort1(link));
    RecordingControl& recording = live.session->recording();
    QCOMPARE(recording.startRecording(base), QString());
    live.window->Load();
    live.window->show();
    QVERIFY(live.port().PortOpen());
    QVERIFY(recording.recorder().isRecording());

    // A few seconds of the board, a click, and the board's answer to it.
    QTRY_VERIFY_WITH_TIMEOUT(live.window->chart()->SweepX() > 100, 10'000);
    QTest::mouseClick(live.window->findChild<QPushButton*>(QStringLiteral("Command4")), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(live.window->readout(Readout::Flowrate)->text().toInt() > 140, 10'000);
    QTRY_VERIFY_WITH_TIMEOUT(live.window->chart()->SweepX() > 200, 10'000);

    // The port closes first, so nothing reaches the window after the recording's end.
    live.connection().OpenPort(0);
    recording.stopRecording();
    const QStringList liveTexts = readoutTexts(*live.window);
    const QImage liveChart = live.window->chart()->image();
    sim.terminate();
    QVERIFY(sim.waitForFinished(5000));

    QString errText;
    QTextStream err(&errText);
    const QString exported = dir.filePath(QStringLiteral("exported.csv"));
    QCOMPARE(exportCsv(base + QStringLiteral(".tcap"), exported, err), 0);
    QVERIFY2(errText.isEmpty(), qPrintable(errText));
    const QByteArray liveCsv = contents(base + QStringLiteral(".csv"));
    QCOMPARE(contents(exported), liveCsv);
    for (const char* readout : {",etco2,", ",inco2,", ",respiration,", ",fio2,", ",pressure,", ",temperature,",
                                ",flow,", ",waveform,", ",command,,,F2\r\n"})
        QVERIFY2(liveCsv.contains(readout), readout);

    FakeBoard replayed({});
    replayed.window->Load();
    replayed.window->show();
    RecordingControl& replay = replayed.session->recording();
    replay.setReplaySpeed(ReplaySource::kAsFastAsPossible);
    QSignalSpy finished(&replay, &RecordingControl::replayFinished);
    QCOMPARE(replay.startReplay(base + QStringLiteral(".tcap")), QString());
    QVERIFY(finished.wait(30'000));
    QCOMPARE(readoutTexts(*replayed.window), liveTexts);
    QCOMPARE(replayed.window->chart()->image(), liveChart);
}

QTEST_MAIN(TestRecordSimulator)
#include "test_record_simulator.moc"
