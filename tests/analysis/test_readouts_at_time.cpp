// The readouts at one moment of a kept run: before anything arrived, exactly
// at a value's time, between values, after the last; number readouts carry
// the value as sent and its own time, texts the newest complete one even
// when the other text changed later; a number is stale once its newest value
// is older than the limit, a text never is.

#include "analysis/ReadingHistory.h"
#include "analysis/ReadoutsAtTime.h"

#include <QTest>

namespace {

// -1 where the readout has nothing yet.
int valueOf(const ReadoutsAtTime& at, Readout r)
{
    const auto& reading = at.readings[readoutIndex(r)];
    return reading ? reading->value : -1;
}

QString textOf(const ReadoutsAtTime& at, Readout r)
{
    return at.texts[readoutIndex(r)].value_or(QStringLiteral("<none>"));
}

} // namespace

class TestReadoutsAtTime : public QObject {
    Q_OBJECT
private slots:
    void lookup_data();
    void lookup();
    void emptyHistoryHasNothing();
};

void TestReadoutsAtTime::lookup_data()
{
    QTest::addColumn<qint64>("at");
    QTest::addColumn<int>("etco2");
    QTest::addColumn<qint64>("etco2Time");
    QTest::addColumn<bool>("etco2Stale");
    QTest::addColumn<int>("fio2");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("error");
    const QString none = QStringLiteral("<none>");
    const QString ok = QStringLiteral("OK");
    const QString e1 = QStringLiteral("E1 sensor");
    // clang-format off
    QTest::newRow("before the first")         << qint64(999)        << -1  << qint64(-1)   << false << -1  << none << none;
    QTest::newRow("exactly at the first")     << qint64(1000)       << 385 << qint64(1000) << false << -1  << none << none;
    QTest::newRow("between")                  << qint64(1999)       << 385 << qint64(1000) << false << -1  << QStringLiteral("WARMUP") << none;
    QTest::newRow("exactly at a later value") << qint64(3000)       << 390 << qint64(3000) << false << 209 << ok << e1;
    QTest::newRow("one before it")            << qint64(2999)       << 385 << qint64(1000) << false << 209 << QStringLiteral("WARMUP") << e1;
    QTest::newRow("after the last")           << qint64(4500)       << 388 << qint64(4000) << false << 209 << ok << e1;
    QTest::newRow("at the stale limit")       << qint64(14'000)     << 388 << qint64(4000) << false << 209 << ok << e1;
    QTest::newRow("past the stale limit")     << qint64(14'001)     << 388 << qint64(4000) << true  << 209 << ok << e1;
    QTest::newRow("a day after the last")     << qint64(86'400'000) << 388 << qint64(4000) << true  << 209 << ok << e1;
    // clang-format on
}

void TestReadoutsAtTime::lookup()
{
    QFETCH(qint64, at);
    ReadingHistory h;
    h.reading({Readout::Etco2, 385, 1000});
    h.textCompleted(Readout::Status, QStringLiteral("WARMUP"), 1500);
    h.reading({Readout::Fio2, 209, 2000});
    h.textCompleted(Readout::Error, QStringLiteral("E1 sensor"), 2500);
    h.reading({Readout::Etco2, 390, 3000});
    h.textCompleted(Readout::Status, QStringLiteral("OK"), 3000);
    h.reading({Readout::Etco2, 388, 4000});
    h.waveform({500, 4500});

    const ReadoutsAtTime r = readoutsAt(h, at);
    QCOMPARE(r.timeMs, at);
    QTEST(valueOf(r, Readout::Etco2), "etco2");
    QFETCH(qint64, etco2Time);
    const auto& etco2 = r.readings[readoutIndex(Readout::Etco2)];
    QCOMPARE(etco2 ? qint64(etco2->timeMs) : qint64(-1), etco2Time);
    if (etco2)
        QCOMPARE(etco2->readout, Readout::Etco2);
    QTEST(r.stale[readoutIndex(Readout::Etco2)], "etco2Stale");
    QVERIFY(!r.stale[readoutIndex(Readout::Status)] && !r.stale[readoutIndex(Readout::Error)]);
    QTEST(valueOf(r, Readout::Fio2), "fio2");
    QTEST(textOf(r, Readout::Status), "status");
    QTEST(textOf(r, Readout::Error), "error");
    // Readouts that never came have nothing at any time; texts have no reading, numbers no text.
    QCOMPARE(valueOf(r, Readout::Pressure), -1);
    QVERIFY(!r.readings[readoutIndex(Readout::Status)]);
    QVERIFY(!r.texts[readoutIndex(Readout::Etco2)]);
}

void TestReadoutsAtTime::emptyHistoryHasNothing()
{
    const ReadoutsAtTime r = readoutsAt(ReadingHistory(), 0);
    for (int i = 0; i < kReadoutCount; ++i) {
        QVERIFY(!r.readings[std::size_t(i)]);
        QVERIFY(!r.texts[std::size_t(i)]);
    }
}

QTEST_GUILESS_MAIN(TestReadoutsAtTime)
#include "test_readouts_at_time.moc"
