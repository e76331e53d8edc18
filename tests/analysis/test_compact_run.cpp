// A long run kept compactly (times computed from the board's clock or kept
// as milliseconds, values as the board sent them) must give the analysis
// exactly the numbers the plain vectors give: the same doubles, bit for bit.

#include "analysis/RunCollector.h"

#include <QTest>

#include <algorithm>
#include <cstring>

using namespace analysis;

class TestCompactRun : public QObject {
    Q_OBJECT

private slots:
    void sameNumbersAsPlainVectors_data();
    void sameNumbersAsPlainVectors();
    void shiftedAsKeptTimesAre();
};

namespace {

bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The events of a run fed to `c`: the waveform read in bunches every 70 ms,
// a readout every 500 ms; a pause of `gapMs` after sample 3000, a switch to
// 25 samples a second after sample 4000, and from sample 5000 on the times
// `jumpMs` later and the values raised by `raise`.
void feed(RunCollector& c, std::int64_t gapMs, std::int64_t jumpMs, int raise)
{
    c.commandSent("S0", 0);
    std::int64_t takenMs = 0;
    for (int k = 0; k < 7000; ++k) {
        if (k == 3000)
            takenMs += gapMs;
        if (k == 4000)
            c.commandSent("S1", (takenMs / 70 + 1) * 70);
        if (k == 5000)
            takenMs += jumpMs;
        const std::int64_t arrivalMs = (takenMs / 70 + 1) * 70;
        const int tenths = (k / 100) % 2 == 0 ? 385 + k % 3 : k % 5;
        c.waveform({tenths + (k >= 5000 ? raise : 0), arrivalMs});
        if (k % 25 == 0) {
            c.reading({Readout::Etco2, 380 + k % 7 + (k >= 5000 ? raise : 0), arrivalMs + 3});
            c.reading({Readout::Pressure, 760 - k % 2, arrivalMs + 5});
        }
        takenMs += k < 4000 ? 20 : 40;
    }
}

} // namespace

void TestCompactRun::sameNumbersAsPlainVectors_data()
{
    QTest::addColumn<qint64>("gapMs");
    QTest::addColumn<qint64>("jumpMs");
    QTest::addColumn<int>("raise");
    QTest::newRow("steady") << qint64(0) << qint64(0) << 0;
    QTest::newRow("a gap") << qint64(3000) << qint64(0) << 0;
    // Beyond what 32-bit milliseconds after the first arrival hold (49.7
    // days), and values beyond 16 bits: the compact store widens.
    QTest::newRow("times past 32 bits") << qint64(3000) << qint64(5'000'000'000) << 0;
    QTest::newRow("values past 16 bits") << qint64(0) << qint64(0) << 40000;
}

void TestCompactRun::sameNumbersAsPlainVectors()
{
    QFETCH(qint64, gapMs);
    QFETCH(qint64, jumpMs);
    QFETCH(int, raise);
    RunCollector plain;
    RunCollector compact(RunCollector::Waveform::Compact);
    feed(plain, gapMs, jumpMs, raise);
    feed(compact, gapMs, jumpMs, raise);
    RunInput plainInput = plain.take();
    const RunInput compactInput = compact.take();

    for (const Readout r : {Readout::Etco2, Readout::Pressure}) {
        const Series& a = plainInput.readouts[readoutIndex(r)];
        const Series& b = compactInput.readouts[readoutIndex(r)];
        QCOMPARE(b.size(), a.size());
        // Kept as milliseconds and read as seconds; past 32 bits as seconds.
        QCOMPARE(b.t.computed(), jumpMs == 0);
        for (std::size_t i = 0; i < a.size(); ++i) {
            QVERIFY(sameBits(b.t[i], a.t[i]));
            QVERIFY(sameBits(b.v[i], a.v[i]));
        }
    }

    // The times the clock stores one by one, and the waveform from the
    // compact arrivals with its times computed from the clock's stretches.
    std::vector<RatePeriod> rates = plainInput.rates;
    const SampleClock clock = rebuildSampleClock(plainInput.waveformArrivalS, rates);
    QVERIFY(clock.segments.size() >= 2);
    std::vector<ClockSegment> segments;
    const Series wave = waveformOnBoardClock(compact.takeWaveform(), compactInput.rates, {}, &segments);
    QCOMPARE(segments.size(), clock.segments.size());
    QVERIFY(wave.t.computed());
    QCOMPARE(wave.size(), clock.times.size());
    for (std::size_t i = 0; i < clock.times.size(); ++i) {
        QVERIFY2(sameBits(wave.t[i], clock.times[i]), qPrintable(QString::number(i)));
        QVERIFY(sameBits(wave.v[i], plainInput.waveformMmhg[i]));
    }
    // And from the plain vectors, as the panel takes a stretch of history.
    const Series fromPlain = waveformOnBoardClock(plainInput, {}, nullptr);
    QVERIFY(fromPlain.t == clock.times);

    // Looked up by time alike.
    const Series kept{clock.times, wave.v};
    for (const double from : {-1.0, 0.0, 33.3, 60.05, 61.0, 1e9}) {
        const IndexRange a = indexRange(kept, {from, from + 20});
        const IndexRange b = indexRange(wave, {from, from + 20});
        QCOMPARE(b.begin, a.begin);
        QCOMPARE(b.end, a.end);
    }
}

void TestCompactRun::shiftedAsKeptTimesAre()
{
    // Two stretches of the clock, their times kept and computed.
    std::vector<double> t;
    for (std::size_t i = 0; i < 3000; ++i)
        t.push_back(i < 2000 ? 12.345 + static_cast<double>(i) * 0.0199937
                             : 52.0 + static_cast<double>(i - 2000) * 0.04);
    SeriesTimes kept(t);
    SeriesTimes computed = SeriesTimes::onClock({{0, 12.345, 0.0199937}, {2000, 52.0, 0.04}}, 3000);
    QVERIFY(computed == kept);
    kept.shift(-7.5);
    computed.shift(-7.5);
    QVERIFY(computed == kept);
    // Written to, it keeps its times one by one.
    computed.push_back(1e6);
    QVERIFY(!computed.computed());
    QCOMPARE(computed.size(), std::size_t(3001));
    QCOMPARE(computed[2999], kept[2999]);
}

QTEST_GUILESS_MAIN(TestCompactRun)
#include "test_compact_run.moc"
