// The one hours:minutes:seconds formatter, in the forms the windows show:
// the Trends' elapsed times with milliseconds, the run's length without,
// and the replay bar's and status bar's recording times with two-digit hours.

#include "analysis/ElapsedText.h"

#include <QTest>

// Checks elapsedText in both forms, recordingTimeText, and that parseElapsedText reads back what
// elapsedText writes.
class TestElapsedText : public QObject {
    Q_OBJECT
private slots:
    void elapsed_data();
    void elapsed();
    void recordingTime_data();
    void recordingTime();
    void readsBackWhatItWrites();
};

// Milliseconds are padded to three digits, so 42005 ms gives 0:00:42.005, while hours are not
// padded; a week, 604800000 ms, gives 168 hours, so hours never wrap at 24.
void TestElapsedText::elapsed_data()
{
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<bool>("withMs");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << qint64(0) << true << QStringLiteral("0:00:00.000");
    QTest::newRow("under a minute") << qint64(42'005) << true << QStringLiteral("0:00:42.005");
    QTest::newRow("hours") << qint64(3'723'456) << true << QStringLiteral("1:02:03.456");
    // 3723999 ms without milliseconds gives 1:02:03: the .999 is dropped, not rounded up to 04.
    QTest::newRow("without ms") << qint64(3'723'999) << false << QStringLiteral("1:02:03");
    // The sign stands before the whole magnitude: -1500 ms is -0:00:01.500, not one second back
    // plus 500 ms.
    QTest::newRow("before the origin") << qint64(-1'500) << true << QStringLiteral("-0:00:01.500");
    QTest::newRow("a week") << qint64(7LL * 24 * 3'600'000) << false << QStringLiteral("168:00:00");
}

void TestElapsedText::elapsed()
{
    QFETCH(qint64, ms);
    QFETCH(bool, withMs);
    QFETCH(QString, text);
    QCOMPARE(elapsedText(ms, withMs), text);
}

// Recording times have two-digit hours, cut seconds rather than round them, and clamp negative
// times to zero.
void TestElapsedText::recordingTime_data()
{
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("text");
    QTest::newRow("start") << qint64(0) << QStringLiteral("00:00:00");
    QTest::newRow("seconds cut, not rounded") << qint64(59'999) << QStringLiteral("00:00:59");
    QTest::newRow("an hour") << qint64(3'723'000) << QStringLiteral("01:02:03");
    // 100 hours keeps all three digits, so two digits are a minimum width and not a limit.
    QTest::newRow("over 99 hours") << qint64(100LL * 3'600'000) << QStringLiteral("100:00:00");
    QTest::newRow("never before the start") << qint64(-5'000) << QStringLiteral("00:00:00");
}

void TestElapsedText::recordingTime()
{
    QFETCH(qint64, ms);
    QFETCH(QString, text);
    QCOMPARE(recordingTimeText(ms), text);
}

// Each value must come back exactly, including 1 ms and 61001 ms, so the one-argument elapsedText
// must keep milliseconds.
void TestElapsedText::readsBackWhatItWrites()
{
    for (const qint64 ms : {qint64(0), qint64(1), qint64(61'001), qint64(3'723'456)})
        QCOMPARE(parseElapsedText(elapsedText(ms)), std::optional<std::int64_t>(ms));
}

QTEST_GUILESS_MAIN(TestElapsedText)
#include "test_elapsed_text.moc"
