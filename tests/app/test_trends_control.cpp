// The trends of a board session, on fake devices and fake views (no main
// window): View > Trends… makes one window of its own and brings it
// forward; a marker set live reaches the history, the capture and the CSV; a
// capture read whole holds the readings the live run had, in a review window
// of its own; a marker set during a replay goes where the replayed data are.

#include "app/CaptureTrends.h"
#include "app/RecordingCommands.h"
#include "app/RecordingControl.h"
#include "app/TrendsControl.h"
#include "record/CaptureReader.h"
#include "record/WholeCapture.h"
#include "telemetry/ReadingLog.h"
#include "tests/record/BoardStreams.h"
#include "tests/record/CaptureBytes.h"
#include "tests/support/FakeMainWindowView.h"
#include "tests/support/SyntheticRun.h"
#include "tests/support/ViewedSession.h"
#include "ui/TrendsWindow.h"

#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Every event of a log without its time: a run replayed keeps its order and
// its values; its clock is the capture's.
QStringList untimed(const ReadingLog& log)
{
    QStringList out;
    for (const QString& line : log.events())
        out << line.section(QLatin1Char(' '), 1);
    return out;
}

std::vector<QString> markerTexts(const ReadingHistory& history)
{
    std::vector<QString> out;
    for (const auto& marker : history.markers())
        out.push_back(marker.text);
    return out;
}

// The session on fake COM1 with its trends, loaded.
struct TrendsOnSession {
    FakeMainWindowView mainView;
    FakeViewedSession board{{1}};
    TrendsControl trends{mainView, &board.session};

    TrendsOnSession() { board.load(); }
};

} // namespace

class TestTrendsControl : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init() { QSettings().clear(); }
    void showWindowMakesOneWindowOfItsOwn();
    void markerAddedLiveIsEverywhere();
    void reviewHoldsTheLiveRunsReadings();
    void markerDuringReplayIsWhereTheDataAre();
};

void TestTrendsControl::showWindowMakesOneWindowOfItsOwn()
{
    TrendsOnSession s;
    TrendsControl& trends = s.trends;
    QVERIFY(!trends.window());
    trends.showWindow();
    QVERIFY(trends.window());
    QVERIFY(QTest::qWaitForWindowExposed(trends.window()));
    QVERIFY(trends.window()->isWindow());
    QVERIFY(trends.window()->parentWidget() == nullptr);
    // Asked again, the same window comes forward.
    TrendsWindow* first = trends.window();
    trends.showWindow();
    QCOMPARE(trends.window(), first);
    // Readings kept before it opened are there.
    SyntheticRun::feed(trends.history(), 0, 5000);
    QVERIFY(trends.history().values(Readout::Etco2).size() == 10);
}

void TestTrendsControl::markerAddedLiveIsEverywhere()
{
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("run"));
    TrendsOnSession s;
    FakeViewedSession& board = s.board;
    TrendsControl& trends = s.trends;
    QCOMPARE(board.session.recording().startRecording(base), QString());
    board.fake->receive(QByteArray("\x81\x10", 2)); // etCO2 27.2
    trends.addMarker(QStringLiteral("5 % CO2, on"));
    board.fake->receive(QByteArray("\xB0\x0F", 2)); // respiration 15
    board.session.recording().stopRecording();

    // The history kept the readings (the window was never opened) and the marker.
    QCOMPARE(trends.history().values(Readout::Etco2).size(), 1u);
    QCOMPARE(trends.history().values(Readout::Respiration).size(), 1u);
    QCOMPARE(trends.history().markers().size(), 1u);
    QCOMPARE(trends.history().markers().front().text, QStringLiteral("5 % CO2, on"));

    // The capture holds it as a marker record, between the two chunks.
    QFile capture(base + QStringLiteral(".tcap"));
    QVERIFY(capture.open(QIODevice::ReadOnly));
    CaptureReader reader(capture);
    QVERIFY(reader.readHeader());
    QCOMPARE(reader.header().version, capture::kVersion);
    QList<char> kinds;
    QString text;
    capture::Record record;
    while (reader.next(record)) {
        kinds << char(record.direction);
        if (record.direction == capture::Direction::Marker)
            text = capture::markerText(record.bytes);
    }
    QVERIFY2(kinds.contains('M'), qPrintable(QString::fromLatin1(kinds.data(), kinds.size())));
    QVERIFY(kinds.indexOf('M') < kinds.lastIndexOf('I'));
    QCOMPARE(text, QStringLiteral("5 % CO2, on"));

    // The live CSV has the marker's row, and an export of the capture is the same CSV.
    QFile csv(base + QStringLiteral(".csv"));
    QVERIFY(csv.open(QIODevice::ReadOnly));
    const QByteArray live = csv.readAll();
    QVERIFY2(live.contains(",marker,,,\"5 % CO2, on\"\r\n"), live.constData());
    QTextStream err(stderr);
    const QString exported = dir.filePath(QStringLiteral("exported.csv"));
    QCOMPARE(exportCsv(base + QStringLiteral(".tcap"), exported, err), 0);
    QFile again(exported);
    QVERIFY(again.open(QIODevice::ReadOnly));
    QCOMPARE(again.readAll(), live);
}

void TestTrendsControl::reviewHoldsTheLiveRunsReadings()
{
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("run"));
    TrendsOnSession s;
    FakeViewedSession& board = s.board;
    TrendsControl& trends = s.trends;
    QCOMPARE(board.session.recording().startRecording(base), QString());
    ReadingLog live;
    live.keepEvents(true);
    board.session.addReadingConsumer(live);
    const QByteArray stream = variedBoardStream(3000);
    for (qsizetype at = 0; at < stream.size(); at += 97) {
        board.fake->receive(stream.mid(at, 97));
        if (at == 97 * 20)
            trends.addMarker(QStringLiteral("5 % CO2 on"));
    }
    board.session.removeReadingConsumer(live);
    board.session.recording().stopRecording();
    const QString capture = base + QStringLiteral(".tcap");

    // The same events in the same order, read at once through the pipeline.
    ReadingLog whole;
    whole.keepEvents(true);
    const WholeCaptureResult result = readWholeCapture(capture, whole);
    QCOMPARE(result.error, QString());
    QVERIFY(!result.stoppedAt);
    QVERIFY(untimed(live).size() > 3000);
    // The live log ends before the source ended: the last text completes only when read whole.
    QStringList wholeEvents = untimed(whole);
    QVERIFY(wholeEvents.size() >= untimed(live).size());
    QCOMPARE(wholeEvents.mid(0, untimed(live).size()), untimed(live));

    // And the review window's history holds every one of them.
    CaptureTrends review;
    QCOMPARE(review.open(capture), QString());
    for (Readout readout : {Readout::Etco2, Readout::Inco2, Readout::Respiration, Readout::Fio2, Readout::Pressure,
                            Readout::Temperature, Readout::Flowrate}) {
        std::size_t count = 0;
        for (const Reading& r : live.readings())
            count += r.readout == readout;
        QCOMPARE(review.history().values(readout).size(), count);
    }
    QCOMPARE(review.history().waveformSeries().size(), live.samples().size());
    QCOMPARE(markerTexts(review.history()), std::vector<QString>{QStringLiteral("5 % CO2 on")});
    // The live history was not touched by it.
    QCOMPARE(trends.history().values(Readout::Etco2).size(), review.history().values(Readout::Etco2).size());
}

void TestTrendsControl::markerDuringReplayIsWhereTheDataAre()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("late.tcap"));
    CaptureBytes c;
    c.in(0, QByteArray("\x81\x10", 2));
    c.in(60'000, QByteArray("\x81\x20", 2)); // a minute later: the replay is still at the first
    QVERIFY(writeFile(path, c.bytes));
    TrendsOnSession s;
    TrendsControl& trends = s.trends;
    RecordingControl& recording = s.board.session.recording();
    recording.setReplaySpeed(1);
    QCOMPARE(recording.startReplay(path), QString());
    QTRY_COMPARE(trends.history().values(Readout::Etco2).size(), 1u);
    recording.pauseReplay();
    QTRY_VERIFY(s.board.session.nowMs() > 0); // the session's clock is elsewhere
    trends.addMarker(QStringLiteral("during the replay"));
    QCOMPARE(trends.history().markers().size(), 1u);
    QCOMPARE(trends.history().markers().front().timeMs, std::int64_t(0));
    recording.stopReplay();
}

QTEST_MAIN(TestTrendsControl)
#include "test_trends_control.moc"
