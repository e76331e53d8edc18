// Ten megabytes of random bytes through a real pseudo-terminal into the
// window, as from a board on the wrong baud rate or a miswired line: nothing
// crashes, memory stays flat, and the window keeps serving its events while
// the bytes pour in.

#include "app/TrendsControl.h"
#include "link/QtSerialBackend.h"
#include "tests/reliability/NoiseWriter.h"
#include "tests/reliability/ProcessMeter.h"
#include "tests/support/BoardFixture.h"
#include "tests/support/PtyPair.h"
#include "ui/Form1.h"
#include "ui/ReadoutLabel.h"

#include <QLabel>
#include <QTest>

namespace {

constexpr qint64 kFloodBytes = 10 * 1024 * 1024;

// A Status text no random stream ends on by chance: once the window shows
// it, every byte before it has been decoded.
const QByteArray kEndMarker = "\x98xEND-4711";
const QString kEndMarkerText = QStringLiteral(" END-4711");

} // namespace

class TestRandomFlood : public QObject {
    Q_OBJECT
private slots:
    void tenMegabytesOfNoise();
};

void TestRandomFlood::tenMegabytesOfNoise()
{
    PtyPair pty;
    QVERIFY(pty.isValid());
    Board board(std::make_unique<QtSerialBackend>(), onlyPort1(pty.slavePath()));
    Form1& w = *board.window;
    BoardSession& session = *board.session;
    w.Load();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(session.port().PortOpen());
    QCOMPARE(pty.read(10, 3000).size(), 10); // the start-up commands
    const auto statusShown = [&] { return w.readout(Readout::Status)->text(); };

    // A first megabyte lets the window settle (fonts, glyphs, buffers)
    // before memory is measured.
    {
        NoiseWriter warmUp(pty.masterHandle(), 1);
        warmUp.allowFinish(true);
        warmUp.start(1024 * 1024);
        QTRY_VERIFY_WITH_TIMEOUT(warmUp.finished(), 60000);
        QVERIFY(!warmUp.failed());
    }
    QVERIFY(pty.write(kEndMarker));
    QTRY_COMPARE_WITH_TIMEOUT(statusShown(), kEndMarkerText, 60000);
    const qint64 residentBefore = residentKilobytes();

    // While the noise flows: the window's clock must move on, a 50 ms timer
    // of the test must keep firing and a queued call must get through.
    auto* clock = w.findChild<QLabel*>(QStringLiteral("clock"));
    QVERIFY(clock);
    NoiseWriter noise(pty.masterHandle(), 20240611);
    QString lastClock = clock->text();
    int clockChanges = 0;
    int ticks = 0;
    qint64 queuedCallAt = -1;
    QTimer watcher;
    watcher.setInterval(50);
    connect(&watcher, &QTimer::timeout, this, [&] {
        ++ticks;
        if (clock->text() != lastClock) {
            lastClock = clock->text();
            ++clockChanges;
        }
        if (ticks == 5)
            QMetaObject::invokeMethod(
                &watcher, [&] { queuedCallAt = noise.written(); }, Qt::QueuedConnection);
        noise.allowFinish(clockChanges >= 2 && queuedCallAt >= 0);
    });
    watcher.start();
    noise.start(kFloodBytes);
    QTRY_VERIFY_WITH_TIMEOUT(noise.finished(), NoiseWriter::kGiveUpMs + 30000);
    watcher.stop();
    QVERIFY(!noise.failed());
    QVERIFY(noise.written() >= kFloodBytes);
    QVERIFY2(clockChanges >= 2, qPrintable(QStringLiteral("the clock changed %1 times").arg(clockChanges)));
    QVERIFY(queuedCallAt >= 0);
    QVERIFY2(queuedCallAt < noise.written(), "the queued call ran only after the noise stopped");

    QVERIFY(pty.write(kEndMarker));
    QTRY_COMPARE_WITH_TIMEOUT(statusShown(), kEndMarkerText, 60000);
    QVERIFY(session.port().PortOpen());

    // Memory: the decoder keeps its Status and Error texts by design; random
    // bytes clear them at every header of their channel, so they stay short.
    // The Trends keep the run's history, every value decoded, also by design.
    // Everything else must
    // not have grown with the ten megabytes.
    const qint64 textsKb = (session.decoder().statusText().size() + session.decoder().errorText().size()) * 2 / 1024;
    const qint64 historyKb = static_cast<qint64>(board.trends->history().bytes() / 1024);
    const qint64 grownKb = residentKilobytes() - residentBefore;
    qInfo("resident memory grew by %lld kB over %lld MB of noise; the texts hold %lld kB, the history %lld kB",
          grownKb, noise.written() / (1024 * 1024), textsKb, historyKb);
    if (kResidentMemoryIsMeaningful)
        QVERIFY2(grownKb < textsKb + historyKb + 6 * 1024,
                 qPrintable(QStringLiteral("grew by %1 kB").arg(grownKb)));

    // Still a working window: a button's command reaches the board.
    QTest::mouseClick(w.findChild<QWidget*>(QStringLiteral("Zero")), Qt::LeftButton);
    QCOMPARE(pty.read(1, 3000), QByteArray("Z"));
}

QTEST_MAIN(TestRandomFlood)
#include "test_random_flood.moc"
