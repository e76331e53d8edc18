// The other measurements against known truth: the board's sample clock
// rebuilt from bunched arrivals, accuracy on a reference gas and its
// tolerance at the edges, the respiration rate counted from the waveform,
// warm-up settling and drift over an hour.

#include "analysis/Accuracy.h"
#include "analysis/Drift.h"
#include "analysis/Respiration.h"
#include "analysis/SampleClock.h"
#include "analysis/Settling.h"
#include "tests/analysis/SyntheticSignal.h"

#include <QTest>

#include <cmath>

using namespace analysis;

namespace {

struct Constant {
    double level;
    double at(double) const { return level; }
};

struct Ramp {
    double start;
    double perHour;
    double at(double t) const { return start + perHour * t / 3600.0; }
};

// Approaches `to` from `from` with time constant tau.
struct WarmUp {
    double from;
    double to;
    double tauS;
    double at(double t) const { return to + (from - to) * std::exp(-t / tauS); }
};

// Readout values as the board sends them: rounded to tenths.
Series inTenths(Series s)
{
    for (double& v : s.v)
        v = std::round(v * 10) / 10;
    return s;
}

} // namespace

class TestMeasurements : public QObject {
    Q_OBJECT

private slots:
    void clockFollowsTheBoard_data();
    void clockFollowsTheBoard();
    void clockRestartsAfterGapsAndRateChanges();
    void accuracyMeans_data();
    void accuracyMeans();
    void toleranceAtItsEdges_data();
    void toleranceAtItsEdges();
    void percentNeedsPressure();
    void countedRespiration_data();
    void countedRespiration();
    void noBreathsInAFlatSignal();
    void drift_data();
    void drift();
    void settling_data();
    void settling();
};

void TestMeasurements::clockFollowsTheBoard_data()
{
    QTest::addColumn<double>("trueRate");
    QTest::addColumn<int>("nominal");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<double>("usedRate");

    // Long runs fit the board's own crystal; short ones keep the nominal rate.
    QTest::newRow("50 Hz exactly, 10 min") << 50.0 << 50 << 600.0 << 50.0;
    QTest::newRow("crystal 0.1 % fast, 10 min") << 50.05 << 50 << 600.0 << 50.05;
    QTest::newRow("25 Hz, crystal 0.1 % slow") << 24.975 << 25 << 600.0 << 24.975;
    QTest::newRow("short run keeps nominal") << 50.05 << 50 << 20.0 << 50.0;
}

void TestMeasurements::clockFollowsTheBoard()
{
    QFETCH(double, trueRate);
    QFETCH(int, nominal);
    QFETCH(double, seconds);
    QFETCH(double, usedRate);

    std::vector<double> truth;
    for (int i = 0; i < static_cast<int>(seconds * trueRate); ++i)
        truth.push_back(3.0 + i / trueRate);
    const std::vector<double> arrivals = synthetic::bunchedArrivals(truth, 11);
    ClockOptions options;
    options.initialSamplesPerSecond = nominal;
    const SampleClock clock = rebuildSampleClock(arrivals, {}, options);

    QCOMPARE(clock.segments.size(), std::size_t(1));
    const ClockSegment& s = clock.segments.front();
    QCOMPARE(s.nominalRate, nominal);
    QVERIFY2(std::abs(s.fittedRate - trueRate) < 0.002 * trueRate, qPrintable(QString::number(s.fittedRate)));
    QVERIFY2(std::abs(s.usedRate - usedRate) < 0.0005 * usedRate, qPrintable(QString::number(s.usedRate)));
    // No sample is taken after it arrived, and the worst lateness is a read interval.
    for (std::size_t i = 0; i < arrivals.size(); ++i)
        QVERIFY(clock.times[i] <= arrivals[i] + 1e-9);
    QVERIFY(s.maxLatenessS <= 0.13);
    if (usedRate == trueRate) {
        // Times follow the truth up to a constant delay: the spread of the
        // difference is far below a sample, where arrival times are off by tens of ms.
        double low = 1e9;
        double high = -1e9;
        for (std::size_t i = 0; i < truth.size(); ++i) {
            low = std::min(low, clock.times[i] - truth[i]);
            high = std::max(high, clock.times[i] - truth[i]);
        }
        QVERIFY2(high - low < 0.005, qPrintable(QString::number(high - low)));
    }
}

void TestMeasurements::clockRestartsAfterGapsAndRateChanges()
{
    // 20 s at 50 Hz, the port lost for 5 s, 20 s more, then a command for 25 Hz.
    std::vector<double> truth;
    for (int i = 0; i < 1000; ++i)
        truth.push_back(i / 50.0);
    for (int i = 0; i < 1000; ++i)
        truth.push_back(25.0 + i / 50.0);
    for (int i = 0; i < 500; ++i)
        truth.push_back(45.0 + i / 25.0);
    const std::vector<double> arrivals = synthetic::bunchedArrivals(truth, 5);
    const RatePeriod rates[] = {{0.0, 50}, {44.99, 25}};
    const SampleClock clock = rebuildSampleClock(arrivals, rates);

    QCOMPARE(clock.segments.size(), std::size_t(3));
    QCOMPARE(clock.segments[0].count, std::size_t(1000));
    QCOMPARE(clock.segments[1].first, std::size_t(1000));
    QCOMPARE(clock.segments[2].nominalRate, 25);
    // Samples taken before the command but read after it go with the new
    // rate: at most one read's worth, and only their own times suffer.
    QVERIFY(clock.segments[2].count >= 500 && clock.segments[2].count <= 507);
    // Each stretch is anchored to its own arrivals: the 5 s gap is kept.
    QVERIFY(std::abs((clock.times[1000] - clock.times[999]) - 5.02) < 0.13);
    QVERIFY(std::abs((clock.times[2400] - clock.times[2399]) - 0.04) < 1e-9);
}

void TestMeasurements::accuracyMeans_data()
{
    QTest::addColumn<double>("level");
    QTest::addColumn<double>("noise");

    QTest::newRow("5 % gas, quiet") << 38.0 << 0.0;
    QTest::newRow("5 % gas, noisy") << 38.0 << 0.3;
    QTest::newRow("2.5 % gas, noisy") << 19.0 << 0.3;
    QTest::newRow("10 % gas, noisy") << 76.0 << 0.3;
}

void TestMeasurements::accuracyMeans()
{
    QFETCH(double, level);
    QFETCH(double, noise);

    // 30 s of gas: the waveform at 50 Hz and etCO2 twice a second, in tenths.
    const Series wave = inTenths(synthetic::sampled(Constant{level}, 50, 0, 30, noise, 1));
    const Series etco2 = inTenths(synthetic::sampled(Constant{level}, 2, 0, 30, noise, 2));
    const Series pressure = synthetic::sampled(Constant{760.0}, 2, 0, 30, 0, 3);
    const AccuracyResult r
        = measureAccuracy(etco2, wave, pressure, {5, 25}, {level / 7.6, GasReference::Unit::Percent});
    QVERIFY(r.valid);
    QCOMPARE(*r.pressureMmhg, 760.0);
    QVERIFY(std::abs(r.referenceMmhg - level) < 1e-9);
    QVERIFY2(std::abs(r.waveform.stats.mean - level) <= 0.1, qPrintable(QString::number(r.waveform.stats.mean)));
    QVERIFY2(std::abs(r.etco2.stats.mean - level) <= 0.1, qPrintable(QString::number(r.etco2.stats.mean)));
    QVERIFY(std::abs(r.waveform.stats.sd - noise) <= 0.05);
    QCOMPARE(r.waveform.stats.count, std::size_t(20 * 50 + 1));
    QCOMPARE(r.pass, std::optional<bool>(true));
}

void TestMeasurements::toleranceAtItsEdges_data()
{
    QTest::addColumn<double>("reference");
    QTest::addColumn<double>("reading");
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("b");
    QTest::addColumn<bool>("pass");

    // 40 mmHg: 2 + 5 % = 4 mmHg either way.
    QTest::newRow("40: +4.0 at the limit") << 40.0 << 44.0 << 2.0 << 5.0 << true;
    QTest::newRow("40: +4.1 over") << 40.0 << 44.1 << 2.0 << 5.0 << false;
    QTest::newRow("40: -4.0 at the limit") << 40.0 << 36.0 << 2.0 << 5.0 << true;
    QTest::newRow("40: -4.1 over") << 40.0 << 35.9 << 2.0 << 5.0 << false;
    // 38 mmHg: 2 + 1.9 = 3.9; the tenths land on it exactly.
    QTest::newRow("38: +3.9 at the limit") << 38.0 << 41.9 << 2.0 << 5.0 << true;
    QTest::newRow("38: +4.0 over") << 38.0 << 42.0 << 2.0 << 5.0 << false;
    QTest::newRow("38: -3.9 at the limit") << 38.0 << 34.1 << 2.0 << 5.0 << true;
    // Zero gas: A alone.
    QTest::newRow("0: +2.0 at the limit") << 0.0 << 2.0 << 2.0 << 5.0 << true;
    QTest::newRow("0: +2.1 over") << 0.0 << 2.1 << 2.0 << 5.0 << false;
    // Other A and B, as a data sheet gives them.
    QTest::newRow("76, 1.5 + 8 %: at 7.58") << 76.0 << 83.58 << 1.5 << 8.0 << true;
    QTest::newRow("76, 1.5 + 8 %: over at 7.59") << 76.0 << 83.59 << 1.5 << 8.0 << false;
    QTest::newRow("no tolerance, exact") << 38.0 << 38.0 << 0.0 << 0.0 << true;
    QTest::newRow("no tolerance, off by a tenth") << 38.0 << 38.1 << 0.0 << 0.0 << false;
}

void TestMeasurements::toleranceAtItsEdges()
{
    QFETCH(double, reference);
    QFETCH(double, reading);
    QFETCH(double, a);
    QFETCH(double, b);
    QFETCH(bool, pass);

    Series etco2;
    for (int i = 0; i < 20; ++i)
        etco2.append(i * 0.5, reading);
    const AccuracyResult r = measureAccuracy(etco2, {}, {}, {}, {reference, GasReference::Unit::Mmhg}, {a, b});
    QVERIFY(r.valid);
    QCOMPARE(r.limitMmhg, a + b / 100 * reference);
    QCOMPARE(r.etco2.pass, std::optional<bool>(pass));
    QCOMPARE(r.pass, std::optional<bool>(pass));
    QCOMPARE(r.waveform.stats.count, std::size_t(0));
    QVERIFY(!r.waveform.pass);
}

void TestMeasurements::percentNeedsPressure()
{
    Series etco2;
    etco2.append(1, 38);
    const AccuracyResult r = measureAccuracy(etco2, {}, {}, {}, {5, GasReference::Unit::Percent});
    QVERIFY(!r.valid);
    QVERIFY(!r.pass);
}

void TestMeasurements::countedRespiration_data()
{
    QTest::addColumn<double>("bpm");
    QTest::addColumn<double>("inspiration");
    QTest::addColumn<double>("expiration");
    QTest::addColumn<double>("noise");

    QTest::newRow("15, 1:2") << 15.0 << 1.0 << 2.0 << 0.3;
    QTest::newRow("12, 1:1") << 12.0 << 1.0 << 1.0 << 0.3;
    QTest::newRow("13.7, 1:2.5") << 13.7 << 1.0 << 2.5 << 0.3;
    QTest::newRow("30, 1:2") << 30.0 << 1.0 << 2.0 << 0.3;
    QTest::newRow("6, 1:3, quiet") << 6.0 << 1.0 << 3.0 << 0.0;
    QTest::newRow("40, 1:1, noisy") << 40.0 << 1.0 << 1.0 << 1.0;
}

void TestMeasurements::countedRespiration()
{
    QFETCH(double, bpm);
    QFETCH(double, inspiration);
    QFETCH(double, expiration);
    QFETCH(double, noise);

    const auto g = synthetic::squareWave(38.0, bpm, inspiration, expiration, 80, synthetic::tauForRise(0.2));
    const Series wave = synthetic::sampled(g, 50, 0, 80, noise, 9);
    // The board's own readout, a whole number twice a second.
    const Series readout = synthetic::sampled(Constant{std::round(bpm)}, 2, 0, 80, 0, 1);
    RespirationOptions options;
    options.referenceBpm = bpm;
    // Over a minute, starting mid-breath.
    const RespirationResult r = measureRespiration(wave, readout, {10.3, 70.3}, options);
    QVERIFY(r.countedBpm);
    QVERIFY2(std::abs(*r.countedBpm - bpm) <= 0.5, qPrintable(QString::number(*r.countedBpm)));
    QVERIFY(std::abs(static_cast<double>(r.breaths) - bpm) <= 1.0);
    QVERIFY(r.countedPass && *r.countedPass);
    QCOMPARE(r.readout.mean, std::round(bpm));
    QCOMPARE(*r.readoutPass, std::abs(std::round(bpm) - bpm) <= 1.0);
    QVERIFY(std::abs(*r.baselineMmhg) < 1.0 && std::abs(*r.plateauMmhg - 38) < 1.0);
}

void TestMeasurements::noBreathsInAFlatSignal()
{
    const Series wave = synthetic::sampled(Constant{38}, 50, 0, 60, 0.3, 1);
    RespirationOptions options;
    options.referenceBpm = 15;
    const RespirationResult r = measureRespiration(wave, {}, {}, options);
    QCOMPARE(r.breaths, std::size_t(0));
    QVERIFY(!r.countedBpm);
    QVERIFY(!r.countedPass);
    QVERIFY(!r.readoutPass);
}

void TestMeasurements::drift_data()
{
    QTest::addColumn<double>("perHour");
    QTest::addColumn<double>("rate");

    QTest::newRow("+2 mmHg/h, etCO2 at 2 Hz") << 2.0 << 2.0;
    QTest::newRow("-1 mmHg/h, etCO2 at 2 Hz") << -1.0 << 2.0;
    QTest::newRow("+0.5 mmHg/h, waveform at 50 Hz") << 0.5 << 50.0;
}

void TestMeasurements::drift()
{
    QFETCH(double, perHour);
    QFETCH(double, rate);

    // An hour on a 5 % gas, read in tenths with 0.3 mmHg of noise.
    const Series s = inTenths(synthetic::sampled(Ramp{38, perHour}, rate, 0, 3600, 0.3, 21));
    const DriftResult r = measureDrift(s, {});
    QVERIFY(r.valid);
    QVERIFY2(std::abs(r.perHour - perHour) <= 0.05 * std::abs(perHour), qPrintable(QString::number(r.perHour)));
    QVERIFY(std::abs(r.levelAtStart - 38) < 0.05);
    QVERIFY(r.r2 > 0 && r.r2 < 1);

    // Without noise the line explains everything.
    const DriftResult clean = measureDrift(synthetic::sampled(Ramp{38, perHour}, 1, 0, 3600, 0, 1), {});
    QVERIFY(std::abs(clean.r2 - 1) < 1e-9);
    // Nothing to fit on one sample.
    QVERIFY(!measureDrift(s, {10, 10.019}).valid);
}

void TestMeasurements::settling_data()
{
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("tolerance");

    QTest::newRow("from below, 1 mmHg band") << 30.0 << 1.0;
    QTest::newRow("from above, 0.5 mmHg band") << 45.0 << 0.5;
}

void TestMeasurements::settling()
{
    QFETCH(double, from);
    QFETCH(double, tolerance);

    // Warms up towards 38 with a 2 min time constant, read twice a second for 30 min.
    const double tau = 120;
    const Series s = synthetic::sampled(WarmUp{from, 38, tau}, 2, 0, 1800, 0, 1);
    SettlingOptions options;
    options.toleranceMmhg = tolerance;
    const SettlingResult r = measureSettling(s, 0, options);
    QVERIFY(r.valid);
    QVERIFY(std::abs(*r.finalLevel - 38) < 0.01);
    QVERIFY(r.settlingS);
    const double truth = tau * std::log(std::abs(from - 38) / tolerance);
    QVERIFY2(std::abs(*r.settlingS - truth) <= 0.5 + 0.01 * truth, qPrintable(QString::number(*r.settlingS)));

    // Still on its way at the end: not settled.
    const Series early = synthetic::sampled(WarmUp{from, 38, tau}, 2, 0, 120, 0, 1);
    SettlingOptions tight = options;
    tight.toleranceMmhg = 0.01;
    QVERIFY(!measureSettling(early, 0, tight).settlingS);
}

QTEST_GUILESS_MAIN(TestMeasurements)
#include "test_measurements.moc"
