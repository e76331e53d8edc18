// Steps found in signals whose truth is known: gas steps through a first-order
// sensor, sampled at the board's rates, with and without noise, read by a PC
// in bunches and put back on the board's sample clock. The rise and fall
// times must come out within a sample of the truth without noise and within
// 40 ms with 0.3 mmHg of it.

#include "analysis/SampleClock.h"
#include "analysis/Steps.h"
#include "tests/analysis/SyntheticSignal.h"

#include <QTest>

#include <cmath>

using namespace analysis;

namespace {

// A step from `from` to `to` at `atS`, 20 s in all.
synthetic::GasLevels oneStep(double from, double to, double atS, double riseS)
{
    synthetic::GasLevels g;
    g.initial = from;
    g.changes = {{atS, to}};
    g.tauS = synthetic::tauForRise(riseS);
    return g;
}

// The samples with the times the board's clock gives them, rebuilt from the
// bunched arrivals as the program must.
Series onRebuiltClock(const Series& truth, int rate, std::uint32_t seed)
{
    const std::vector<double> arrivals = synthetic::bunchedArrivals(truth.t, seed);
    ClockOptions options;
    options.initialSamplesPerSecond = rate;
    const SampleClock clock = rebuildSampleClock(arrivals, {}, options);
    Series s;
    s.t = clock.times;
    s.v = truth.v;
    return s;
}

} // namespace

class TestStepTruth : public QObject {
    Q_OBJECT

private slots:
    void responseTimes_data();
    void responseTimes();
    void arrivalTimesWouldBeWrong();
    void whatIsNotAStep_data();
    void whatIsNotAStep();
    void stepsAtTheEdgesOfARange_data();
    void stepsAtTheEdgesOfARange();
    void markerGivesDelayAndTotalResponse();
    void squareWaveRunHasMedianAndSpread();
    void noisyBoardStillHasPlateaus();
    void swingsTooFastToSettleLeaveTheSlowSteps();
};

void TestStepTruth::responseTimes_data()
{
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    QTest::addColumn<double>("riseMs");
    QTest::addColumn<double>("noise");
    QTest::addColumn<int>("rate");

    struct Levels {
        const char* name;
        double from;
        double to;
        bool withNoise;
    };
    // Gas steps of 5 and 4.5 % CO2 up and down, with and without noise; a
    // middling step and one just over the smallest reported without it (the
    // noise moves a crossing by noise / slope, and the slope scales with the
    // step: 0.3 mmHg on a 15 mmHg step is the same as 0.75 on 38).
    const Levels levels[] = {
        {"0-38", 0.0, 38.0, true},      {"38-0", 38.0, 0.0, true},      {"3.8-38", 3.8, 38.0, true},
        {"38-3.8", 38.0, 3.8, true},    {"7.6-22.8", 7.6, 22.8, false}, {"22.8-7.6", 22.8, 7.6, false},
        {"30-35.5", 30.0, 35.5, false}, {"35.5-30", 35.5, 30.0, false},
    };
    for (const Levels& l : levels) {
        for (const double rise : {100.0, 300.0, 1000.0}) {
            for (const double noise : {0.0, 0.3}) {
                if (noise > 0 && !l.withNoise)
                    continue;
                for (const int rate : {50, 25}) {
                    const QByteArray name = QByteArray(l.name) + " rise " + QByteArray::number(rise) + " ms noise "
                        + QByteArray::number(noise) + " at " + QByteArray::number(rate) + " Hz";
                    QTest::newRow(name.constData()) << l.from << l.to << rise << noise << rate;
                }
            }
        }
    }
}

void TestStepTruth::responseTimes()
{
    QFETCH(double, from);
    QFETCH(double, to);
    QFETCH(double, riseMs);
    QFETCH(double, noise);
    QFETCH(int, rate);

    // The step falls between samples, as a gas switch would.
    const double stepAt = 10.0137;
    const auto truth = synthetic::sampled(oneStep(from, to, stepAt, riseMs / 1000), rate, 0.0, 20.0, noise,
                                          static_cast<std::uint32_t>(riseMs + rate));
    const Series board = onRebuiltClock(truth, rate, 7);
    // The rebuilt clock is the true one moved by the constant transmission
    // delay, which no response time sees; take it out for the step's times.
    const double shift = board.t.front() - truth.t.front();

    const std::vector<Step> steps = findSteps(board, {});
    QCOMPARE(steps.size(), std::size_t(1));
    const Step& s = steps.front();
    QCOMPARE(s.rising(), to > from);
    QVERIFY2(std::abs(s.levelBefore - from) < 0.1, qPrintable(QString::number(s.levelBefore)));
    QVERIFY2(std::abs(s.levelAfter - to) < 0.1, qPrintable(QString::number(s.levelAfter)));

    // One sample without noise. With noise, 40 ms at 50 Hz; at 25 Hz half as
    // many samples average the same noise, so sqrt 2 times that.
    const double allowedS = noise > 0 ? 0.040 * std::sqrt(50.0 / rate) : 1.0 / rate;
    if (!s.measurable()) {
        // Only noise may hide it, and then it says so.
        QVERIFY2(noise > 0 && s.notMeasurableReason.find("noise") != std::string::npos, s.notMeasurableReason.c_str());
        return;
    }
    const double errorS = s.responseS() - riseMs / 1000;
    QVERIFY2(std::abs(errorS) <= allowedS,
             qPrintable(QStringLiteral("measured %1 ms for %2 ms").arg(s.responseS() * 1000).arg(riseMs)));
    // The 10 % point itself lies where the first-order curve puts it.
    const double true10 = stepAt + synthetic::tauForRise(riseMs / 1000) * std::log(1 / 0.9);
    QVERIFY2(std::abs(s.at10S - shift - true10) <= allowedS,
             qPrintable(QStringLiteral("10 %% at %1 s, truly %2 s").arg(s.at10S - shift).arg(true10)));
}

void TestStepTruth::arrivalTimesWouldBeWrong()
{
    // The same step timed by arrival: the bunching moves the crossings by
    // tens of milliseconds, which is why the board's clock is rebuilt.
    const auto truth = synthetic::sampled(oneStep(0, 38, 10.0137, 0.1), 50, 0.0, 20.0, 0.0, 3);
    Series byArrival;
    byArrival.t = synthetic::bunchedArrivals(truth.t, 7);
    byArrival.v = truth.v;
    const auto steps = findSteps(byArrival, {});
    const auto rebuilt = findSteps(onRebuiltClock(truth, 50, 7), {});
    QCOMPARE(steps.size(), std::size_t(1));
    QCOMPARE(rebuilt.size(), std::size_t(1));
    QVERIFY(std::abs(rebuilt.front().responseS() - 0.1) <= 0.02);
    QVERIFY2(std::abs(steps.front().responseS() - 0.1) > std::abs(rebuilt.front().responseS() - 0.1),
             qPrintable(QString::number(steps.front().responseS())));
}

void TestStepTruth::whatIsNotAStep_data()
{
    QTest::addColumn<double>("size");
    QTest::addColumn<double>("plateauS");
    QTest::addColumn<int>("expected");

    QTest::newRow("too small") << 4.5 << 5.0 << 0;
    QTest::newRow("just big enough") << 5.5 << 5.0 << 2;
    QTest::newRow("plateau too short") << 20.0 << 0.6 << 0;
    QTest::newRow("plateau long enough") << 20.0 << 1.6 << 2;
}

void TestStepTruth::whatIsNotAStep()
{
    QFETCH(double, size);
    QFETCH(double, plateauS);
    QFETCH(int, expected);

    // Up at 5 s, down again plateauS later, 100 ms rise.
    synthetic::GasLevels g;
    g.initial = 10;
    g.tauS = synthetic::tauForRise(0.1);
    g.changes = {{5.0, 10 + size}, {5.0 + plateauS, 10}};
    const Series s = synthetic::sampled(g, 50, 0.0, 12.0 + plateauS, 0.0, 1);
    const auto steps = findSteps(s, {});
    QCOMPARE(static_cast<int>(steps.size()), expected);
}

void TestStepTruth::stepsAtTheEdgesOfARange_data()
{
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    QTest::addColumn<int>("expected");

    // One step at 10 s (1 s rise), the signal from 0 to 20 s.
    QTest::newRow("whole run") << 0.0 << 20.0 << 1;
    QTest::newRow("range starts in the change") << 10.3 << 20.0 << 0;
    QTest::newRow("range ends in the change") << 0.0 << 10.4 << 0;
    QTest::newRow("short plateau before") << 9.5 << 20.0 << 0;
    QTest::newRow("plateau before just long enough") << 8.8 << 20.0 << 1;
    QTest::newRow("short plateau after") << 0.0 << 12.0 << 0;
    QTest::newRow("plateau after not settled") << 0.0 << 12.6 << 0;
    QTest::newRow("plateau after long enough") << 0.0 << 14.0 << 1;
    QTest::newRow("range without the step") << 12.5 << 20.0 << 0;
}

void TestStepTruth::stepsAtTheEdgesOfARange()
{
    QFETCH(double, from);
    QFETCH(double, to);
    QFETCH(int, expected);

    const Series s = synthetic::sampled(oneStep(0, 38, 10.0, 1.0), 50, 0.0, 20.0, 0.0, 1);
    const auto steps = findSteps(s, {from, to});
    QCOMPARE(static_cast<int>(steps.size()), expected);
    if (expected == 1)
        QVERIFY(std::abs(steps.front().responseS() - 1.0) <= 0.02);
}

void TestStepTruth::markerGivesDelayAndTotalResponse()
{
    // The gas valve switched at 9.5 s (the marker); it reached the sensor
    // at 10 s with a 300 ms rise.
    const Series s = synthetic::sampled(oneStep(0, 38, 10.0, 0.3), 50, 0.0, 20.0, 0.0, 1);
    const double markers[] = {2.0, 9.5, 15.0};
    const auto steps = findSteps(s, {}, {}, markers);
    QCOMPARE(steps.size(), std::size_t(1));
    const Step& step = steps.front();
    QVERIFY(step.markerS);
    QCOMPARE(*step.markerS, 9.5);
    const double tau = synthetic::tauForRise(0.3);
    QVERIFY(std::abs(*step.delayS() - (0.5 + tau * std::log(1 / 0.9))) <= 0.02);
    QVERIFY(std::abs(*step.totalResponseS() - (0.5 + tau * std::log(10.0))) <= 0.02);

    // A marker after the 10 % point, or none at all, gives no delay.
    const double late[] = {10.2};
    QVERIFY(!findSteps(s, {}, {}, late).front().markerS);
    QVERIFY(!findSteps(s, {}).front().delayS());
}

void TestStepTruth::squareWaveRunHasMedianAndSpread()
{
    // A breath simulator at 10 a minute, I:E 1:1, 5 % CO2, 200 ms sensor rise.
    const auto g = synthetic::squareWave(38.0, 10, 1, 1, 60, synthetic::tauForRise(0.2));
    const Series s = synthetic::sampled(g, 50, 0.0, 60.0, 0.3, 4);
    const auto steps = findSteps(s, {});
    const StepRunSummary summary = summariseSteps(steps);
    // 10 rises; the last fall at 60 s is outside the run and the first has
    // no plateau before it.
    QCOMPARE(summary.rises.count + summary.rises.notMeasured, std::size_t(10));
    QCOMPARE(summary.falls.count + summary.falls.notMeasured, std::size_t(9));
    QVERIFY(summary.rises.count >= 8 && summary.falls.count >= 7);
    QVERIFY(std::abs(summary.rises.medianS - 0.2) <= 0.02);
    QVERIFY(std::abs(summary.falls.medianS - 0.2) <= 0.02);
    QVERIFY(summary.rises.minS <= summary.rises.lowerQuartileS);
    QVERIFY(summary.rises.lowerQuartileS <= summary.rises.medianS);
    QVERIFY(summary.rises.medianS <= summary.rises.upperQuartileS);
    QVERIFY(summary.rises.upperQuartileS <= summary.rises.maxS);
    QVERIFY(summary.rises.maxS - summary.rises.minS < 0.04);
}

void TestStepTruth::noisyBoardStillHasPlateaus()
{
    // 1 mmHg of noise spans more than the 2.5 mmHg band within a second;
    // the band is judged on a moving mean, so a 5 % step is still found.
    const Series s = synthetic::sampled(oneStep(0, 38, 10.0, 0.3), 50, 0.0, 20.0, 1.0, 5);
    const auto steps = findSteps(s, {});
    QCOMPARE(steps.size(), std::size_t(1));
    QVERIFY(std::abs(steps.front().levelAfter - 38) < 0.2);
    QVERIFY(std::abs(steps.front().noiseMmhg - 1.0) < 0.15);
    // 1 mmHg on 38 leaves a 300 ms rise uncertain by more than 20 ms: the
    // step says so rather than give a number that may be that far off.
    const Step& step = steps.front();
    QVERIFY2(step.measurable() ? std::abs(step.responseS() - 0.3) <= 0.02
                               : step.notMeasurableReason.find("noise") != std::string::npos,
             step.notMeasurableReason.c_str());
}

void TestStepTruth::swingsTooFastToSettleLeaveTheSlowSteps()
{
    // Six gas steps 5 s apart, then, on the last level, a burst of twenty
    // swings of 40 ms each: many more edges than steps, so the plateaus are
    // looked for again at the burst's pace; that search finds no more steps
    // (a 40 ms phase holds no plateau), so the steps are those of the first.
    synthetic::GasLevels g;
    g.tauS = synthetic::tauForRise(0.02);
    for (int k = 1; k <= 6; ++k)
        g.changes.push_back({5.0 * k, k % 2 == 1 ? 38.0 : 0.0});
    for (int k = 0; k < 20; ++k)
        g.changes.push_back({33.0 + 0.04 * k, k % 2 == 0 ? 38.0 : 0.0});
    const Series s = synthetic::sampled(g, 50, 0.0, 40.0, 0.1, 6);
    const auto steps = findSteps(s, {});
    QCOMPARE(steps.size(), std::size_t(6));
    for (std::size_t k = 0; k < steps.size(); ++k) {
        const bool rise = k % 2 == 0;
        QVERIFY(std::abs(steps[k].levelBefore - (rise ? 0.0 : 38.0)) < 0.5);
        QVERIFY(std::abs(steps[k].levelAfter - (rise ? 38.0 : 0.0)) < 0.5);
        QVERIFY(steps[k].leavesS <= 5.0 * double(k + 1) + 0.1 && steps[k].reachesS >= 5.0 * double(k + 1));
    }
}

QTEST_GUILESS_MAIN(TestStepTruth)
#include "test_step_truth.moc"
