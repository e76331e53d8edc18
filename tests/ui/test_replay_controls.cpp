// The replay's controls in the status bar and the File menu, driven as the
// operator drives them: shown only while a replay runs, pause and resume
// (button, menu item, shortcut) keep the position and the readouts live, a
// click on the position bar or a drag of its handle moves the replay, back
// to the start and forward again when it is moved back.

#include "app/DataFreshness.h"
#include "app/RecordingControl.h"
#include "record/CaptureFormat.h"
#include "tests/support/ShownFakeBoard.h"
#include "tests/support/StreamWriter.h"
#include "ui/ReadoutLabel.h"
#include "ui/ReplayBar.h"
#include "ui/SeekSlider.h"

#include <QAction>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTest>

#include <memory>

class TestReplayControls : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void pauseKeepsThePositionAndTheReadoutsLive();
    void clickAndDragMoveTheReplay();

private:
    QTemporaryDir dir_;
    QString capture_;
};

namespace {

constexpr int kSeconds = 60;

// The respiration rate the capture's board sends at `ms`: 10 + the second.
int respirationAt(qint64 ms)
{
    return 10 + static_cast<int>(std::min<qint64>(ms / 1000, kSeconds));
}

QPoint grooveAt(SeekSlider* slider, double fraction)
{
    const int handle = slider->handleRect().width();
    return QPoint(handle / 2 + static_cast<int>(fraction * (slider->width() - handle)), slider->height() / 2);
}

struct Replaying {
    ShownFakeBoard board;
    RecordingControl& recording = board.session->recording();
    ReplayBar* bar = board.window->replayBar();

    explicit Replaying(const QString& capture)
    {
        if (!recording.startReplay(capture).isEmpty())
            qFatal("the test capture does not replay");
    }
    const ReplaySource& replay() const { return *recording.replay(); }
    QString respiration() const { return board.window->readout(Readout::Respiration)->text(); }
};

} // namespace

void TestReplayControls::initTestCase()
{
    QVERIFY(dir_.isValid());
    // A minute of the board: the respiration rate goes up by one each second.
    QByteArray bytes;
    capture::Header header;
    header.startWallMs = 1'765'000'000'000;
    capture::appendHeader(bytes, header);
    for (int s = 0; s <= kSeconds; ++s) {
        QByteArray chunk;
        StreamWriter(chunk).value(wire::Respiration, respirationAt(s * 1000));
        capture::appendRecord(bytes, capture::Direction::In, static_cast<std::uint32_t>(s * 1000), chunk);
    }
    capture_ = dir_.filePath(QStringLiteral("minute.tcap"));
    QFile file(capture_);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

void TestReplayControls::pauseKeepsThePositionAndTheReadoutsLive()
{
    ShownFakeBoard before;
    QVERIFY(!before.window->replayBar()->isVisibleTo(before.window.get()));

    Replaying r(capture_);
    Form1& w = *r.board.window;
    // The readouts' freshness on a clock the test moves (shared: the
    // session may read it as it goes).
    auto now = std::make_shared<std::int64_t>(0);
    DataFreshness& freshness = r.board.session->freshness();
    freshness.setClock([now] { return *now; });
    QVERIFY(r.bar->isVisibleTo(&w));
    QVERIFY2(w.replayIndicator()->text().contains(QStringLiteral("minute.tcap")),
             qPrintable(w.replayIndicator()->text()));
    QTRY_COMPARE(r.bar->timeLabel()->text().section(u' ', 2), QStringLiteral("00:01:00"));
    QTRY_COMPARE(r.respiration(), QStringLiteral("10"));
    QVERIFY(!w.readout(Readout::Respiration)->isStale());

    // The button pauses: the position stays, and the silence is no loss.
    QTest::mouseClick(r.bar->pauseButton(), Qt::LeftButton);
    QVERIFY(r.replay().isPaused());
    auto* menuItem = w.findChild<QAction*>(QStringLiteral("menReplayPause"));
    QVERIFY(menuItem && menuItem->isEnabled());
    QCOMPARE(menuItem->text(), QStringLiteral("Resume Replay"));
    QVERIFY(w.replayIndicator()->text().contains(QStringLiteral("paused")));
    const qint64 position = r.replay().positionMs();
    const QString respiration = r.respiration();
    *now += DataFreshness::kReadoutLeastSilenceMs + 500; // longer than any silence counted
    freshness.recheck();
    QCoreApplication::processEvents();
    QCOMPARE(r.replay().positionMs(), position);
    QCOMPARE(r.respiration(), respiration);
    QVERIFY(!w.readout(Readout::Respiration)->isStale());
    QVERIFY2(!w.linkIndicator()->text().contains(QStringLiteral("no data")), qPrintable(w.linkIndicator()->text()));

    // The menu item resumes, the shortcut pauses again.
    menuItem->trigger();
    QVERIFY(!r.replay().isPaused());
    QCOMPARE(menuItem->text(), QStringLiteral("Pause Replay"));
    QTRY_VERIFY(r.replay().positionMs() > position);
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QTest::keyClick(&w, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(r.replay().isPaused());

    // Stopped, the controls go.
    r.recording.stopReplay();
    QVERIFY(!r.bar->isVisibleTo(&w));
    QVERIFY(!menuItem->isEnabled());
}

void TestReplayControls::clickAndDragMoveTheReplay()
{
    Replaying r(capture_);
    Form1& w = *r.board.window;
    QSignalSpy started(&r.recording, &RecordingControl::replayStarted);
    QTRY_VERIFY(r.bar->slider()->isEnabled()); // once the length is known
    r.recording.pauseReplay();
    SeekSlider* slider = r.bar->slider();

    // A click on the groove moves the replay there, and it stays paused.
    QTest::mouseClick(slider, Qt::LeftButton, {}, grooveAt(slider, 0.75));
    QTRY_VERIFY(!r.replay().isSeeking());
    qint64 at = r.replay().positionMs();
    QVERIFY2(at > 40'000 && at < 50'000, qPrintable(QString::number(at)));
    QVERIFY(r.replay().isPaused());
    QCOMPARE(r.respiration(), QString::number(respirationAt(at)));
    QCOMPARE(r.bar->timeLabel()->text(), QStringLiteral("%1 / 00:01:00").arg(ReplayBar::timeText(at)));
    QCOMPARE(started.count(), 0);

    // The handle dragged back: its time shows while it moves, the replay
    // starts afresh on release and goes to where it was dropped.
    const QPoint from = slider->handleRect().center();
    const QPoint to = grooveAt(slider, 0.25);
    QTest::mousePress(slider, Qt::LeftButton, {}, from);
    QTest::mouseMove(slider, (from + to) / 2);
    QTest::mouseMove(slider, to);
    const QString dragged = r.bar->timeLabel()->text();
    QCOMPARE(r.replay().positionMs(), at); // nothing moves before the release
    QTest::mouseRelease(slider, Qt::LeftButton, {}, to);
    QCOMPARE(started.count(), 1);
    QTRY_VERIFY(!r.replay().isSeeking());
    at = r.replay().positionMs();
    QVERIFY2(at > 10'000 && at < 20'000, qPrintable(QString::number(at)));
    QCOMPARE(dragged, QStringLiteral("%1 / 00:01:00").arg(ReplayBar::timeText(at)));
    QCOMPARE(r.respiration(), QString::number(respirationAt(at)));
    QVERIFY(r.replay().isPaused());
    QVERIFY(!w.readout(Readout::Respiration)->isStale());

    // Resumed as fast as possible, it plays to the end as ever.
    QSignalSpy finished(&r.recording, &RecordingControl::replayFinished);
    r.recording.setReplaySpeed(ReplaySource::kAsFastAsPossible);
    r.recording.resumeReplay();
    QVERIFY(finished.wait(10'000));
    QCOMPARE(r.respiration(), QString::number(respirationAt(kSeconds * 1000)));
    QVERIFY(w.replayIndicator()->text().contains(QStringLiteral("ended")));
    QVERIFY(!r.bar->pauseButton()->isEnabled());
}

QTEST_MAIN(TestReplayControls)
#include "test_replay_controls.moc"
