// Review of a capture: read whole into a Trends window of its own (that it
// holds the readings the live run had: tests/app/test_trends_control.cpp);
// a version 1 capture opens too; markers
// set, renamed and deleted in review go to the capture's record and never
// into the capture, and a review opened again shows them. Replay: the live trends
// start afresh, and the status bar tells of each marker the replay passes.
// While a review's crosshair is on its plots, the main window's readouts show
// the review's values at that time, and the live ones again once it leaves.

#include "app/CaptureTrends.h"
#include "app/RecordingControl.h"
#include "app/TrendsControl.h"
#include "record/CaptureRecordFile.h"
#include "tests/record/CaptureBytes.h"
#include "tests/support/BoardFixture.h"
#include "tests/support/StreamWriter.h"
#include "ui/MarkerDialog.h"
#include "ui/ReadoutLabel.h"
#include "ui/RecordingMenu.h"
#include "ui/StatusBarView.h"
#include "ui/TrendPlotArea.h"
#include "ui/TrendsWindow.h"

#include <QAction>
#include <QComboBox>
#include <QCryptographicHash>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

QByteArray hashOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A capture with a marker between its readings, as the recorder writes it.
CaptureBytes markedCapture()
{
    CaptureBytes c;
    c.in(0, QByteArray("\x81\x10", 2)); // etCO2 27.2
    c.add(capture::Direction::Marker, 500, QByteArray("flow 150"));
    c.in(1000, QByteArray("\xB0\x0F", 2)); // respiration 15
    c.in(2000, QByteArray("\x81\x20", 2));
    return c;
}

// A board stream of one value.
QByteArray valueBytes(std::uint8_t channel, int value)
{
    QByteArray out;
    StreamWriter(out).value(channel, value);
    return out;
}

// The locale the window writes its numbers in, for one test.
struct LocaleForTest {
    explicit LocaleForTest(const QLocale& locale) { QLocale::setDefault(locale); }
    ~LocaleForTest() { QLocale::setDefault(before); }
    QLocale before;
};

std::vector<QString> markerTexts(const ReadingHistory& history)
{
    std::vector<QString> out;
    for (const auto& marker : history.markers())
        out.push_back(marker.text);
    return out;
}

} // namespace

class TestCaptureTrends : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void versionOneCaptureOpens();
    void notACaptureIsRefused_data();
    void notACaptureIsRefused();
    void damagedCaptureShowsWhatComesBefore();
    void markerChangesGoBesideTheCapture();
    void sideFileReplacesNothingElse_data();
    void sideFileReplacesNothingElse();
    void unreadableMarkersAreNotWrittenOver_data();
    void unreadableMarkersAreNotWrittenOver();
    void twoReviewsKeepEachOthersMarkers();
    void markersListDeletesAMarker();
    void openRecordingReviewsAndReplayIsItsOwnItem();
    void aReplayIsARunOfItsOwnAndTheLiveRunStays();
    void mainWindowShowsTheBoardWhateverAReviewsCursorDoes();
    void aFinishedRunOffersNoFollowing();
    void markersAtTypedTimes_data();
    void markersAtTypedTimes();
};

void TestCaptureTrends::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

void TestCaptureTrends::init()
{
    QSettings().clear();
}

void TestCaptureTrends::versionOneCaptureOpens()
{
    QTemporaryDir dir;
    CaptureBytes c;
    c.in(0, QByteArray("\x81\x10", 2)).in(1000, QByteArray("\xB0\x0F", 2));
    c.bytes[8] = 1;
    const QString path = dir.filePath(QStringLiteral("old.tcap"));
    QVERIFY(writeFile(path, c.bytes));
    CaptureTrends review;
    QCOMPARE(review.open(path), QString());
    QCOMPARE(review.problem(), QString());
    QCOMPARE(review.history().values(Readout::Etco2).size(), 1u);
    QCOMPARE(review.history().values(Readout::Respiration).size(), 1u);
    QCOMPARE(review.history().lastMs() - review.history().firstMs(), std::int64_t(1000));
}

void TestCaptureTrends::notACaptureIsRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<int>("etco2");

    CaptureBytes damaged = markedCapture();
    damaged.bytes.chop(1); // the last record cut off
    QTest::newRow("a CSV") << QByteArray("time_s,wall_time\r\n") << false << 0;
    QTest::newRow("empty") << QByteArray() << false << 0;
    QTest::newRow("cut off: what came before shows") << damaged.bytes << true << 1;
    QTest::newRow("a FIFO: refused at once, never waited on") << QByteArray("fifo") << false << 0;
}

void TestCaptureTrends::notACaptureIsRefused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, opens);
    QFETCH(int, etco2);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.tcap"));
    if (bytes == "fifo")
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else
        QVERIFY(writeFile(path, bytes));
    CaptureTrends review;
    QCOMPARE(review.open(path).isEmpty(), opens);
    QCOMPARE(int(review.history().values(Readout::Etco2).size()), etco2);
    if (opens)
        QVERIFY(review.problem().contains(QStringLiteral("damaged")));
}

// Ten seconds of etCO2, then a record read out of step (its time 24.8 days
// ahead) that the reader takes for a record, one that goes back in time
// (where the reader notices), and more good records. The review shows the
// ten seconds, not a run of 25 days, and says where the capture is damaged
// and what is shown, in a notice that stays.
void TestCaptureTrends::damagedCaptureShowsWhatComesBefore()
{
    CaptureBytes c;
    for (std::uint32_t ms = 0; ms < 10000; ms += 100)
        c.in(ms, QByteArray("\x81\x10", 2));
    const qsizetype damageAt = c.bytes.size();
    c.in(0x80000000u, QByteArray("\x81\x10", 2));
    c.in(10000, QByteArray("\x81\x10", 2));
    for (std::uint32_t ms = 10100; ms < 12000; ms += 100)
        c.in(ms, QByteArray("\x81\x20", 2));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("damaged.tcap"));
    QVERIFY(writeFile(path, c.bytes));

    CaptureTrends review;
    QCOMPARE(review.open(path), QString());
    QCOMPARE(review.history().values(Readout::Etco2).size(), 100u);
    QCOMPARE(review.history().lastMs() - review.history().firstMs(), std::int64_t(9900));
    const QString where = QStringLiteral("byte %1 of %2").arg(damageAt).arg(c.bytes.size());
    QVERIFY2(review.problem().contains(QStringLiteral("damaged at ") + where), qPrintable(review.problem()));
    QVERIFY2(review.problem().contains(QStringLiteral("0:00:00.000 to 0:00:09.900")), qPrintable(review.problem()));
    review.show();
    QCOMPARE(review.window()->notice(), review.damageNotice());
    QVERIFY2(review.damageNotice().contains(QStringLiteral("up to 0:00:09.900")), qPrintable(review.damageNotice()));
    QVERIFY2(review.damageNotice().contains(where), qPrintable(review.damageNotice()));
    // A marker saved after it leaves the notice as it was.
    QCOMPARE(review.addMarker(QStringLiteral("gas on"), 5000), QString());
    QCOMPARE(review.window()->notice(), review.damageNotice());
}

void TestCaptureTrends::markerChangesGoBesideTheCapture()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("run.tcap"));
    QVERIFY(writeFile(path, markedCapture().bytes));
    const QByteArray before = hashOf(path);

    {
        CaptureTrends review;
        QCOMPARE(review.open(path), QString());
        review.show();
        QVERIFY(QTest::qWaitForWindowExposed(review.window()));
        QCOMPARE(markerTexts(review.history()), std::vector<QString>{QStringLiteral("flow 150")});
        const int recorded = review.history().markers().front().id;
        QCOMPARE(review.renameMarker(recorded, QStringLiteral("flow 200")), QString());
        QCOMPARE(review.addMarker(QStringLiteral("5 % CO2 on"), 1500), QString());
        QCOMPARE(review.addMarker(QStringLiteral("gone"), 1800), QString());
        QCOMPARE(review.removeMarker(review.history().markers().back().id), QString());
        QVERIFY(!review.renameMarker(9999, QStringLiteral("x")).isEmpty());
    }

    // The capture is byte for byte as it was; the side file holds the list.
    QCOMPARE(hashOf(path), before);
    const CaptureRecordRead side = readCaptureRecord(path);
    QCOMPARE(side.error, QString());
    QVERIFY(side.record && side.record->markers);
    std::vector<std::pair<std::int64_t, QString>> kept;
    for (const RecordMarker& m : *side.record->markers)
        kept.emplace_back(m.timeMs, m.text);
    QCOMPARE(kept,
             (std::vector<std::pair<std::int64_t, QString>>{{500, QStringLiteral("flow 200")},
                                                            {1500, QStringLiteral("5 % CO2 on")}}));

    // Opened again, the review shows the changed list.
    CaptureTrends again;
    QCOMPARE(again.open(path), QString());
    QCOMPARE(markerTexts(again.history()),
             (std::vector<QString>{QStringLiteral("flow 200"), QStringLiteral("5 % CO2 on")}));
    QCOMPARE(again.history().markers().back().timeMs, std::int64_t(1500));
}

void TestCaptureTrends::sideFileReplacesNothingElse_data()
{
    QTest::addColumn<QString>("inThePlace"); // what is where the side file goes
    QTest::newRow("a folder") << "folder";
    QTest::newRow("a link to another file") << "link";
}

void TestCaptureTrends::sideFileReplacesNothingElse()
{
    QFETCH(QString, inThePlace);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("run.tcap"));
    QVERIFY(writeFile(path, markedCapture().bytes));
    const QString side = recordPathFor(path);
    const QString other = dir.filePath(QStringLiteral("precious.txt"));
    QVERIFY(writeFile(other, "keep me"));
    if (inThePlace == QLatin1String("folder"))
        QVERIFY(QDir().mkdir(side));
    else
        QVERIFY(QFile::link(other, side));

    CaptureTrends review;
    QCOMPARE(review.open(path), QString());
    QVERIFY(!review.problem().isEmpty()); // the side file was not read
    QVERIFY(!review.addMarker(QStringLiteral("x"), 100).isEmpty());
    QCOMPARE(QFileInfo(side).isDir(), inThePlace == QLatin1String("folder"));
    QCOMPARE(QFileInfo(side).isSymLink(), inThePlace == QLatin1String("link"));
    QFile kept(other);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("keep me"));
}

void TestCaptureTrends::unreadableMarkersAreNotWrittenOver_data()
{
    QTest::addColumn<QString>("file"); // beside the capture, after its name
    QTest::newRow("an earlier version's markers") << ".markers.json";
    QTest::newRow("the record") << ".record.json";
}

void TestCaptureTrends::unreadableMarkersAreNotWrittenOver()
{
    QFETCH(QString, file);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("run.tcap"));
    QVERIFY(writeFile(path, markedCapture().bytes));
    const QByteArray damaged(R"({"markers": [{"timeMs": 500, "text": "flow 150"}, {"timeMs": 15)");
    QVERIFY(writeFile(path + file, damaged));

    CaptureTrends review;
    QCOMPARE(review.open(path), QString());
    QVERIFY(!review.problem().isEmpty());
    QVERIFY(!review.addMarker(QStringLiteral("x"), 100).isEmpty());
    QFile kept(path + file);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), damaged);
}

void TestCaptureTrends::twoReviewsKeepEachOthersMarkers()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("run.tcap"));
    QVERIFY(writeFile(path, markedCapture().bytes));
    // Two windows on one capture, both opened before either changes a marker.
    CaptureTrends first;
    CaptureTrends second;
    QCOMPARE(first.open(path), QString());
    QCOMPARE(second.open(path), QString());
    QCOMPARE(first.addMarker(QStringLiteral("from the first"), 1200), QString());
    QCOMPARE(second.addMarker(QStringLiteral("from the second"), 1700), QString());
    QCOMPARE(second.removeMarker(second.history().markers().front().id), QString());
    const std::vector<QString> both{QStringLiteral("from the first"), QStringLiteral("from the second")};
    // The second window shows the first one's marker as soon as it changes one.
    QCOMPARE(markerTexts(second.history()), both);

    CaptureTrends again;
    QCOMPARE(again.open(path), QString());
    QCOMPARE(markerTexts(again.history()), both);
}

void TestCaptureTrends::markersListDeletesAMarker()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("run.tcap"));
    QVERIFY(writeFile(path, markedCapture().bytes));
    CaptureTrends review;
    QCOMPARE(review.open(path), QString());
    QCOMPARE(review.addMarker(QStringLiteral("second"), 1500), QString());
    review.show();
    auto* list = review.window()->findChild<QMenu*>(QStringLiteral("reviewMarkers"));
    QVERIFY(list);
    emit list->aboutToShow();
    // One item per marker, in time order, its text in its caption.
    const QList<QAction*> items = list->actions();
    QCOMPARE(items.size(), 2);
    QVERIFY(items[0]->text().endsWith(QStringLiteral("flow 150")));
    QVERIFY(items[1]->text().endsWith(QStringLiteral("second")));
    QMenu* first = items[0]->menu();
    QVERIFY(first);
    QAction* remove = first->actions().last();
    QCOMPARE(remove->text(), QStringLiteral("Delete"));
    remove->trigger();
    QCOMPARE(markerTexts(review.history()), std::vector<QString>{QStringLiteral("second")});
    // Kept beside the capture: a review opened again shows the same.
    CaptureTrends again;
    QCOMPARE(again.open(path), QString());
    QCOMPARE(markerTexts(again.history()), std::vector<QString>{QStringLiteral("second")});
    emit list->aboutToShow();
    QCOMPARE(list->actions().size(), 1);
}

void TestCaptureTrends::openRecordingReviewsAndReplayIsItsOwnItem()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("run.tcap"));
    QVERIFY(writeFile(path, markedCapture().bytes));
    FakeBoard board;
    board.window->Load();
    TrendsControl& trends = *board.trends;
    QVERIFY(board.window->findChild<QAction*>(QStringLiteral("menReviewOpen")));
    QVERIFY(board.window->findChild<QAction*>(QStringLiteral("menReplayOpen")));

    // What Open Recording… hands on once its dialog is answered.
    emit board.window->recordingMenu()->captureTrendsRequested(path);
    QCOMPARE(trends.captureTrends().size(), 1);
    CaptureTrends* review = trends.captureTrends().front();
    QVERIFY(QTest::qWaitForWindowExposed(review->window()));
    QVERIFY(review->window() != trends.window());
    QCOMPARE(review->history().values(Readout::Etco2).size(), 2u);
    // No replay, and the port stays as it was.
    QVERIFY(!board.session->recording().isReplaying());
    QVERIFY(board.port().PortOpen());

    emit board.window->recordingMenu()->captureTrendsRequested(dir.filePath(QStringLiteral("missing.tcap")));
    QCOMPARE(trends.captureTrends().size(), 1);
    QVERIFY(board.window->fileMessageLabel()->text().startsWith(QStringLiteral("Recording not opened")));

    // Closing the window ends the review.
    review->window()->close();
    QTRY_COMPARE(trends.captureTrends().size(), 0);
}

void TestCaptureTrends::aReplayIsARunOfItsOwnAndTheLiveRunStays()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("run.tcap"));
    QVERIFY(writeFile(path, markedCapture().bytes));
    FakeBoard board;
    board.window->Load();
    TrendsControl& trends = *board.trends;
    board.fake->receive(QByteArray("\x81\x10", 2));
    trends.addMarker(QStringLiteral("live one"));
    QCOMPARE(trends.history().values(Readout::Etco2).size(), 1u);
    const std::int64_t liveFirstMs = trends.history().firstMs();

    QSignalSpy messages(board.window->statusBarView(), &StatusBarView::fileMessageShown);
    RecordingControl& recording = board.session->recording();
    QSignalSpy finished(&recording, &RecordingControl::replayFinished);
    recording.setReplaySpeed(ReplaySource::kAsFastAsPossible);
    QCOMPARE(recording.startReplay(path), QString());
    QVERIFY(finished.wait(20000));

    // Only the replay's readings and marker, on the capture's own times.
    QCOMPARE(trends.history().values(Readout::Etco2).size(), 2u);
    QCOMPARE(markerTexts(trends.history()), std::vector<QString>{QStringLiteral("flow 150")});
    QCOMPARE(trends.history().firstMs(), std::int64_t(0));
    QCOMPARE(trends.history().lastMs(), std::int64_t(2000));
    QStringList said;
    for (const QList<QVariant>& args : messages)
        said << args.at(0).toString();
    QVERIFY2(said.contains(QStringLiteral("Marker: flow 150")), qPrintable(said.join(QLatin1String(" | "))));

    // The replay over, the live run is back whole, its marker with it, and goes on.
    recording.stopReplay();
    QCOMPARE(trends.history().values(Readout::Etco2).size(), 1u);
    QCOMPARE(markerTexts(trends.history()), std::vector<QString>{QStringLiteral("live one")});
    QCOMPARE(trends.history().firstMs(), liveFirstMs);
    QTRY_VERIFY(board.port().PortOpen());
    board.fake->receive(QByteArray("\x81\x11", 2));
    QCOMPARE(trends.history().values(Readout::Etco2).size(), 2u);
}

void TestCaptureTrends::mainWindowShowsTheBoardWhateverAReviewsCursorDoes()
{
    // etCO2 38.5, FiO2 20.9 and "WARMING UP" at 1 s; etCO2 40.2, 15 breaths
    // and "READY" at 3 s; the pressure at 9 s ends the run.
    QByteArray early;
    {
        StreamWriter board(early);
        board.value(wire::Etco2, 385);
        board.text(wire::Status, "WARMING UP");
        board.value(wire::Fio2, 209);
    }
    QByteArray later;
    {
        StreamWriter board(later);
        board.value(wire::Etco2, 402);
        board.text(wire::Status, "READY");
        board.value(wire::Respiration, 15);
    }
    CaptureBytes capture;
    capture.in(1000, early).in(3000, later).in(9000, valueBytes(wire::Pressure, 750));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("run.tcap"));
    QVERIFY(writeFile(path, capture.bytes));

    // Numbers are written as live ones are: in the window's locale.
    const LocaleForTest german(QLocale(QLocale::German, QLocale::Germany));
    FakeBoard board;
    board.window->Load();
    TrendsControl& trends = *board.trends;
    board.fake->receive(valueBytes(wire::Etco2, 301));
    const auto label = [&](Readout r) { return board.window->readout(r)->text(); };
    QCOMPARE(label(Readout::Etco2), QStringLiteral("30,1"));
    const QString liveResp = label(Readout::Respiration);
    const QString liveStatus = label(Readout::Status);

    emit board.window->recordingMenu()->captureTrendsRequested(path);
    QCOMPARE(trends.captureTrends().size(), 1);
    CaptureTrends* review = trends.captureTrends().front();
    TrendsWindow* window = review->window();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QSignalSpy cursor(window, &TrendsWindow::cursorTimeChanged);
    const auto moveTo = [&](double fraction) {
        cursor.clear();
        TrendPlotArea& plots = *window->plotArea();
        QCPAxisRect* rect = plots.plotRects().front();
        QTest::mouseMove(&plots,
                         QPoint(rect->left() + int(rect->width() * fraction), rect->top() + rect->height() / 2));
        if (cursor.isEmpty() && !cursor.wait(10000))
            return std::int64_t(-1);
        return cursor.last().first().value<std::optional<std::int64_t>>().value_or(-1);
    };

    // The cursor on the review's values: the main window goes on showing the
    // board, and nothing covers its clock.
    const auto clock = board.window->findChild<QLabel*>(QStringLiteral("clock"));
    QVERIFY(clock);
    for (const double fraction : {0.1, 0.8}) {
        const std::int64_t atMs = moveTo(fraction);
        QVERIFY2(atMs >= 1000 && atMs <= 9000, qPrintable(QString::number(atMs)));
        QCOMPARE(label(Readout::Etco2), QStringLiteral("30,1"));
        QCOMPARE(label(Readout::Respiration), liveResp);
        QCOMPARE(label(Readout::Status), liveStatus);
        QVERIFY(clock->isVisibleTo(board.window.get()));
    }
    // Live values arriving meanwhile are shown at once.
    board.fake->receive(valueBytes(wire::Etco2, 302));
    QCOMPARE(label(Readout::Etco2), QStringLiteral("30,2"));

    window->close();
    QTRY_COMPARE(trends.captureTrends().size(), 0);
    board.fake->receive(valueBytes(wire::Etco2, 303));
    QCOMPARE(label(Readout::Etco2), QStringLiteral("30,3"));
}

// A capture under review is a finished run: Follow, Pause and the spans
// that follow are not offered, and Space and End do nothing.
void TestCaptureTrends::aFinishedRunOffersNoFollowing()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("run.tcap"));
    QVERIFY(writeFile(path, markedCapture().bytes));
    CaptureTrends review;
    QCOMPARE(review.open(path), QString());
    review.show();
    QVERIFY(QTest::qWaitForWindowExposed(review.window()));
    TrendsWindow& window = *review.window();
    QVERIFY(window.finishedRun());
    QVERIFY(!window.findChild<QAction*>(QStringLiteral("trendFollow"))->isVisible());
    QVERIFY(!window.findChild<QAction*>(QStringLiteral("trendPause"))->isVisible());
    QVERIFY(!window.findChild<QComboBox*>(QStringLiteral("trendSpan"))->isVisible());
    QVERIFY(window.findChild<QAction*>(QStringLiteral("trendFit"))->isVisible());
    const TimeRange shown = window.plotArea()->drawnRange();
    QTest::keyClick(window.plotArea(), Qt::Key_Space);
    QTest::keyClick(window.plotArea(), Qt::Key_End);
    QCOMPARE(window.plotArea()->drawnRange(), shown);
    QVERIFY(!window.view().isFollowing());
}

void TestCaptureTrends::markersAtTypedTimes_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<qint64>("atMs"); // -1: no time
    QTest::newRow("h:mm:ss.mmm") << "0:00:01.234" << qint64(1234);
    QTest::newRow("m:ss.mmm") << "1:02.5" << qint64(62'500);
    QTest::newRow("seconds") << "0.02" << qint64(20);
    QTest::newRow("minutes past 59") << "0:60:00" << qint64(-1);
    QTest::newRow("words") << "soon" << qint64(-1);
    QTest::newRow("empty") << "" << qint64(-1);
}

// A marker's time typed exactly, from the run's first reading: set and
// moved so, and saved beside the capture at that time.
void TestCaptureTrends::markersAtTypedTimes()
{
    QFETCH(QString, typed);
    QFETCH(qint64, atMs);
    const std::int64_t origin = 5000;
    MarkerDialog dialog(nullptr, QStringLiteral("Add Marker"), {QString(), origin + 700}, origin, true);
    QCOMPARE(dialog.timeField()->text(), QStringLiteral("0:00:00.700"));
    dialog.textField()->setText(QStringLiteral(" 5 % CO2 on "));
    dialog.timeField()->setText(typed);
    const auto entry = dialog.entry();
    QCOMPARE(entry.has_value(), atMs >= 0);
    QCOMPARE(dialog.findChild<QPushButton*>()->isEnabled(), atMs >= 0);
    if (!entry)
        return;
    QCOMPARE(entry->timeMs, origin + atMs);
    QCOMPARE(entry->text, QStringLiteral("5 % CO2 on"));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("run.tcap"));
    QVERIFY(writeFile(path, markedCapture().bytes));
    CaptureTrends review;
    QCOMPARE(review.open(path), QString());
    const int id = review.history().markers().front().id;
    QCOMPARE(review.moveMarker(id, atMs), QString());
    QVERIFY(!review.moveMarker(9999, 1).isEmpty());
    const CaptureRecordRead kept = readCaptureRecord(path);
    QVERIFY(kept.record && kept.record->markers);
    QCOMPARE(kept.record->markers->size(), std::size_t(1));
    QCOMPARE(kept.record->markers->front().text, QStringLiteral("flow 150"));
    QCOMPARE(kept.record->markers->front().timeMs, atMs);
}

// A marker set (M) while a capture is replayed goes where the replayed
// readings are, on the capture's clock, not the session's.
QTEST_MAIN(TestCaptureTrends)
#include "test_capture_trends.moc"
