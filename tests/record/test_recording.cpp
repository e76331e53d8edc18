// Recording a live session on a fake port, exporting it, and replaying it
// into another window: the export is byte for byte the live CSV, the replay
// ends with the readouts and the chart the live window showed, and neither a
// replay nor a failed recording touches what it must not. (A refused one, and
// the end in order: tests/app/test_recording_session.cpp.)

#include "app/RecordingCommands.h"
#include "app/RecordingControl.h"
#include "record/CaptureReader.h"
#include "tests/record/BoardStreams.h"
#include "tests/support/BoardFixture.h"
#include "ui/ReadoutLabel.h"
#include "ui/WaveformChart.h"

#include <talvo/Version.h>

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

class TestRecording : public QObject {
    Q_OBJECT
private slots:
    void exportIsTheLiveCsvAndReplayShowsTheLiveWindow();
    void replaySpeedsUpAndKeepsThePortClosed();
    void stopSaysWhereTheFilesWent_data();
    void stopSaysWhereTheFilesWent();
    void aWriteErrorIsToldAndTheWindowGoesOn();
    void chartImageAtDevicePixels();
};

namespace {

void feed(FakeBoard& board, QByteArrayView stream, qsizetype chunk)
{
    for (qsizetype at = 0; at < stream.size(); at += chunk) {
        board.fake->receive(stream.sliced(at, std::min(chunk, stream.size() - at)));
        while (board.fake->bytesAvailable() > 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QStringList readoutTexts(const Form1& window)
{
    QStringList texts;
    for (int r = 0; r < kReadoutCount; ++r)
        texts << window.readout(static_cast<Readout>(r))->text();
    return texts;
}

void clickSampleRate(Form1& window)
{
    QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("Command4")), Qt::LeftButton);
}

} // namespace

void TestRecording::exportIsTheLiveCsvAndReplayShowsTheLiveWindow()
{
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("bench-run"));

    FakeBoard live({1});
    RecordingControl& recording = live.session->recording();
    // Asked for before the load sequence, as the command line does.
    QCOMPARE(recording.startRecording(base), QString());
    live.window->Load();
    QVERIFY(recording.recorder().isRecording());
    QVERIFY(live.window->recordingIndicator()->isVisibleTo(live.window.get()));
    QVERIFY(live.window->recordingIndicator()->text().contains(QStringLiteral("bench-run.tcap")));

    const QByteArray stream = variedBoardStream(2500);
    feed(live, stream.first(stream.size() / 2), 7);
    clickSampleRate(*live.window);
    feed(live, stream.sliced(stream.size() / 2), 16);
    recording.stopRecording();
    QVERIFY(!recording.recorder().isRecording());
    QVERIFY(!live.window->recordingIndicator()->isVisibleTo(live.window.get()));

    // The capture: the header names the port, the start-up commands and the
    // click went out, every received byte is there in order.
    QFile captureFile(base + QStringLiteral(".tcap"));
    QVERIFY(captureFile.open(QIODevice::ReadOnly));
    CaptureReader reader(captureFile);
    QVERIFY(reader.readHeader());
    QCOMPARE(reader.header().port, QStringLiteral("COM1"));
    QCOMPARE(reader.header().device, fakeDevice(1));
    QVERIFY(!reader.header().programVersion.isEmpty());
    QByteArray received;
    QByteArray sent;
    capture::Record record;
    while (reader.next(record))
        (record.direction == capture::Direction::In ? received : sent).append(record.bytes);
    QVERIFY(!reader.problem());
    QCOMPARE(received, stream);
    QCOMPARE(sent, live.fake->written());
    QVERIFY(sent.startsWith("s0f1t7n0o2"));

    // Export: byte for byte the live CSV.
    QString errText;
    QTextStream err(&errText);
    const QString exported = dir.filePath(QStringLiteral("exported.csv"));
    QCOMPARE(exportCsv(base + QStringLiteral(".tcap"), exported, err), 0);
    QVERIFY2(errText.isEmpty(), qPrintable(errText));
    const QByteArray liveCsv = contents(base + QStringLiteral(".csv"));
    QVERIFY(liveCsv.count('\n') > 2500);
    QVERIFY(liveCsv.contains(",command,,,F2\r\n"));
    QCOMPARE(contents(exported), liveCsv);

    // Replay into a second window, as fast as possible: the same readouts
    // and the same chart, pixel for pixel.
    FakeBoard again({1});
    again.window->Load();
    QVERIFY(again.port().PortOpen());
    again.fake->clearWritten();
    RecordingControl& replaying = again.session->recording();
    replaying.setReplaySpeed(ReplaySource::kAsFastAsPossible);
    QSignalSpy finished(&replaying, &RecordingControl::replayFinished);
    QCOMPARE(replaying.startReplay(base + QStringLiteral(".tcap")), QString());
    QVERIFY(!again.port().PortOpen());
    QVERIFY(again.window->replayIndicator()->isVisibleTo(again.window.get()));
    QVERIFY(finished.wait(30'000));
    QCOMPARE(readoutTexts(*again.window), readoutTexts(*live.window));
    QCOMPARE(again.window->chart()->SweepX(), live.window->chart()->SweepX());
    QCOMPARE(again.window->chart()->image(), live.window->chart()->image());
    QVERIFY(again.fake->written().isEmpty());

    // Stop Replay: back on the port that was open.
    replaying.stopReplay();
    QVERIFY(again.port().PortOpen());
    QCOMPARE(again.fake->openDevice(), fakeDevice(1));
    QVERIFY(!again.window->replayIndicator()->isVisibleTo(again.window.get()));
}

void TestRecording::replaySpeedsUpAndKeepsThePortClosed()
{
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("slow"));
    {
        FakeBoard live({1});
        live.window->Load();
        QCOMPARE(live.session->recording().startRecording(base), QString());
        feed(live, "\x81\x10", 2); // etco2 27.2 at once
        live.session->recording().stopRecording();
    }
    // A minute later the board said 40: made by hand, no test waits a minute.
    QFile file(base + QStringLiteral(".tcap"));
    QVERIFY(file.open(QIODevice::Append));
    QByteArray later;
    capture::appendRecord(later, capture::Direction::In, 60'000, "\x85\x10");
    file.write(later);
    file.close();

    // Replayed before the load sequence, as the command line does: no port opens at all.
    FakeBoard board({1});
    RecordingControl& recording = board.session->recording();
    QSignalSpy finished(&recording, &RecordingControl::replayFinished);
    QCOMPARE(recording.startReplay(base + QStringLiteral(".tcap")), QString());
    board.window->Load();
    QVERIFY(board.fake->opens().isEmpty());
    QTRY_COMPARE(board.window->readout(Readout::Etco2)->text(), QLocale().toString(27.2));
    QCOMPARE(finished.count(), 0);

    // The buttons change their labels as they do with no port, and nothing is written.
    clickSampleRate(*board.window);
    QCOMPARE(board.window->flowText(), QStringLiteral("150"));
    QVERIFY(board.fake->written().isEmpty());
    QVERIFY(recording.startRecording(dir.filePath(QStringLiteral("during"))).contains(QStringLiteral("replay")));

    recording.setReplaySpeed(ReplaySource::kAsFastAsPossible);
    QVERIFY(finished.wait(10'000));
    QCOMPARE(board.window->readout(Readout::Etco2)->text(), QStringLiteral("40"));
    QVERIFY(board.window->replayIndicator()->text().contains(QStringLiteral("ended")));

    // No port was open before: stopping the replay runs the probe.
    recording.stopReplay();
    QCOMPARE(board.fake->openDevice(), fakeDevice(1));
}

void TestRecording::stopSaysWhereTheFilesWent_data()
{
    QTest::addColumn<QString>("folder"); // under a temporary folder
    QTest::newRow("short folder") << QString();
    QTest::newRow("deep folder") << QStringLiteral("bench-records-of-the-winter/december/second-week/board-3");
}

void TestRecording::stopSaysWhereTheFilesWent()
{
    QFETCH(QString, folder);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(folder.isEmpty() ? QStringLiteral(".") : folder));
    const QString where = QDir::cleanPath(dir.filePath(folder));
    const QString base = QDir(where).filePath(QStringLiteral("run1"));
    FakeBoard board({1});
    board.window->Load();
    board.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(board.window.get()));
    QStatusBar* bar = board.window->statusBar();
    QLabel* link = board.window->linkIndicator();
    QLabel* rec = board.window->recordingIndicator();
    // A label whose text is drawn whole, inside the bar.
    const auto readable = [bar](const QLabel* label) {
        return label->isVisible() && label->geometry().right() < bar->width()
            && label->fontMetrics().horizontalAdvance(label->text()) <= label->contentsRect().width();
    };
    QAction* openFolder = board.window->findChild<QAction*>(QStringLiteral("menRecordFolder"));
    QVERIFY(openFolder);
    QVERIFY(!openFolder->isEnabled());
    QCOMPARE(board.session->recording().startRecording(base), QString());
    QVERIFY(openFolder->isEnabled()); // the folder of the recording, while it runs and after
    // While recording, the indicator and the port's both show whole.
    QTRY_VERIFY(readable(rec) && readable(link) && rec->geometry().right() < link->x());
    QVERIFY2(link->text().startsWith(QStringLiteral("COM1 open")), qPrintable(link->text()));

    board.session->recording().stopRecording();
    QLabel* message = board.window->fileMessageLabel();
    // In full: where, which two files, and how to open the folder.
    const QString full = message->toolTip();
    QVERIFY2(full.contains(QDir::toNativeSeparators(where)) && full.contains(QStringLiteral("run1.tcap and run1.csv"))
                 && full.contains(QStringLiteral("Open Recording Folder")),
             qPrintable(full));
    // As shown: the names and the folder's end at least, within the room left
    // of the port's indicator, which is still readable beside it, and the
    // clock beside them all the time.
    auto* clock = board.window->findChild<QLabel*>(QStringLiteral("clock"));
    QVERIFY(clock->isVisible());
    QVERIFY(readable(clock) && clock->geometry().right() <= message->x());
    QTRY_VERIFY(readable(message));
    const QString shown = message->text();
    QVERIFY2(shown.contains(QStringLiteral("run1.tcap and .csv")) && shown.contains(QFileInfo(where).fileName()),
             qPrintable(shown));
    QTRY_VERIFY(readable(link));
    QVERIFY2(message->x() + message->fontMetrics().horizontalAdvance(shown) < link->x(),
             qPrintable(QStringLiteral("%1 (%2 px) | %3 at %4")
                            .arg(shown)
                            .arg(message->x() + message->fontMetrics().horizontalAdvance(shown))
                            .arg(link->text())
                            .arg(link->x())));
    QVERIFY2(link->text().startsWith(QStringLiteral("COM1 open")), qPrintable(link->text()));
    QCOMPARE(openFolder->toolTip(), QDir::toNativeSeparators(where));

    // Once the message goes, the port's indicator has its room again.
    board.window->clearFileMessage();
    QCOMPARE(link->text(), link->toolTip());
    QCOMPARE(message->toolTip(), QString());
    QCOMPARE(message->text(), QString());
    QVERIFY(clock->isVisible());
}

void TestRecording::aWriteErrorIsToldAndTheWindowGoesOn()
{
#if defined(Q_OS_UNIX)
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("full"));
    FakeBoard board({1});
    board.window->Load();

    // Files may hold no more than a few bytes: the header's write fails
    // (EFBIG), as on a full disk. (A link to /dev/full no longer serves: a
    // recording never writes through a link.) The limit is lifted at once.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit before{};
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &before), 0);
    const rlimit tiny{8, before.rlim_max};
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &tiny), 0);
    const QString error = board.session->recording().startRecording(base);
    ::setrlimit(RLIMIT_FSIZE, &before);

    QVERIFY2(error.contains(QStringLiteral("File too large")), qPrintable(error));
    QVERIFY(!board.session->recording().isRecording());
    QVERIFY(board.window->recordingIndicator()->text().contains(QStringLiteral("File too large")));
    feed(board, "\x81\x10", 2);
    QCOMPARE(board.window->readout(Readout::Etco2)->text(), QLocale().toString(27.2));
#else
    QSKIP("needs a file-size limit");
#endif
}

void TestRecording::chartImageAtDevicePixels()
{
    QTemporaryDir dir;
    FakeBoard board({1});
    board.window->Load();
    feed(board, variedBoardStream(300), 16);
    const QString path = dir.filePath(QStringLiteral("chart.png"));
    RecordingControl& recording = board.session->recording();
    QCOMPARE(recording.saveChart(path), QString());
    const QImage saved = QImage(path).convertToFormat(QImage::Format_RGB32);
    const WaveformChart& chart = *board.window->chart();
    QImage drawn = chart.image().convertToFormat(QImage::Format_RGB32);
    drawn.setDevicePixelRatio(1);

    // Wider than the chart by its scale labels, taller by the caption line.
    QCOMPARE(saved.size(), recording.chartImageAt(QDateTime::currentDateTime()).size());
    QVERIFY(saved.width() > drawn.width() + 10);
    QVERIFY(saved.height() > drawn.height() + 8);
    // The chart's pixels exactly as drawn, inside its frame at the top left.
    const qreal scale = chart.image().devicePixelRatio();
    const QPoint inFrame = chart.contentsRect().topLeft() * scale;
    QCOMPARE(saved.copy(QRect(inFrame, drawn.size())), drawn);

    // The caption names the program, its version and the port, and is drawn.
    const QString caption = saved.text(QStringLiteral("Description"));
    QVERIFY2(caption.startsWith(QStringLiteral("Talvo_to_pc " TALVO_VERSION " \u00B7 COM1 (")), qPrintable(caption));
    QVERIFY2(caption.contains(QDate::currentDate().toString(Qt::ISODate))
                 || caption.contains(QDate::currentDate().addDays(-1).toString(Qt::ISODate)),
             qPrintable(caption));
    const QRgb background = saved.pixel(saved.width() - 1, saved.height() - 1);
    int inked = 0;
    for (int y = qRound((chart.geometry().height() + 1) * scale); y < saved.height(); ++y) {
        for (int x = 0; x < saved.width(); ++x)
            inked += qGray(saved.pixel(x, y)) < qGray(background) - 96 ? 1 : 0;
    }
    QVERIFY2(inked > 50, qPrintable(QString::number(inked)));

    QVERIFY(!recording.saveChart(dir.filePath(QStringLiteral("no/such/folder.png"))).isEmpty());
}

QTEST_MAIN(TestRecording)
#include "test_recording.moc"
