// The steps and response times of the simulator's gas bench against what
// it was told to do, over the cases where they go wrong: noise against the
// step size, slow and fast sensors, both waveform rates, the port lost for
// a while, a breath simulator from slow to fast breathing, drift. Every step
// must be found with its levels; its response time must be right, or the
// step must say why it cannot be given, naming the cause.

#include "analysis/Respiration.h"
#include "analysis/RunAnalysis.h"
#include "analysis/Steps.h"
#include "tests/analysis/SimulatedBench.h"

#include <QTest>

#include <cmath>
#include <string>

using namespace analysis;

namespace {

boardsim::BoardSettings gasBench(const std::string& schedule, double riseMs, double noise, double drift = 0)
{
    boardsim::BoardSettings settings;
    settings.seed = 29;
    boardsim::GasSettings gas;
    std::string error;
    gas.schedule = *boardsim::parseGasSchedule(schedule, error);
    gas.riseMs = riseMs;
    gas.noiseMmhg = noise;
    gas.driftMmhgPerHour = drift;
    settings.gas = gas;
    return settings;
}

// The gas at the sensor in mmHg over [fromS, toS], as the board converts it:
// with the pressure it reports then, plus the drift.
double truthMmhg(const RunInput& capture, double percent, double drift, double fromS, double toS)
{
    const Series& pressure = simbench::readout(capture, Readout::Pressure);
    const double mean = momentsOf(valuesIn(pressure, indexRange(pressure, {fromS - 1, toS + 1}))).mean;
    return percent / 100 * mean + drift * (fromS + toS) / 2 / 3600;
}

QString describe(const Step& s)
{
    return QStringLiteral("%1 -> %2 mmHg, %3")
        .arg(s.levelBefore, 0, 'f', 2)
        .arg(s.levelAfter, 0, 'f', 2)
        .arg(s.measurable() ? QStringLiteral("%1 ms").arg(s.responseS() * 1000, 0, 'f', 1)
                            : QString::fromStdString(s.notMeasurableReason));
}

} // namespace

class TestMeasurementTruth : public QObject {
    Q_OBJECT

private slots:
    void gasSteps_data();
    void gasSteps();
    void noiseThatHidesEveryLevel();
    void ordinaryNoise_data();
    void ordinaryNoise();
    void breathSimulator_data();
    void breathSimulator();
    void respirationAcrossGaps_data();
    void respirationAcrossGaps();
};

void TestMeasurementTruth::gasSteps_data()
{
    QTest::addColumn<double>("stepPercent");
    QTest::addColumn<double>("noise");
    QTest::addColumn<double>("riseMs");
    QTest::addColumn<int>("rate");
    QTest::addColumn<double>("lostS");
    QTest::addColumn<double>("drift");
    QTest::addColumn<int>("seed"); // of the board's noise and the reads; 0: the usual

    // Steps of about 5, 10 and 38 mmHg (0.7, 1.3 and 5 % at 760 mmHg) above
    // 2.6 %, with noise of 0, 1 and 2 mmHg, sensors of 100 and 300 ms, both
    // rates, with and without a lost port across the third step.
    for (const double percent : {0.7, 1.3, 5.0})
        for (const double noise : {0.0, 1.0, 2.0})
            for (const double rise : {100.0, 300.0})
                for (const int rate : {50, 25})
                    for (const double lost : {0.0, 3.0}) {
                        const QByteArray name = QByteArray::number(percent) + " % noise " + QByteArray::number(noise)
                            + " rise " + QByteArray::number(rise) + " at " + QByteArray::number(rate)
                            + (lost > 0 ? " lost 3 s" : "");
                        QTest::newRow(name.constData()) << percent << noise << rise << rate << lost << 0.0 << 0;
                    }
    // The port lost for longer, and for less than the clock's own gap (the
    // samples after it must not be numbered on as if none were lost), and a
    // drifting sensor.
    QTest::newRow("1.3 % noise 1 lost 10 s") << 1.3 << 1.0 << 300.0 << 50 << 10.0 << 0.0 << 0;
    QTest::newRow("1.3 % lost 0.6 s") << 1.3 << 0.0 << 300.0 << 50 << 0.6 << 0.0 << 0;
    QTest::newRow("5 % lost 0.6 s at 25") << 5.0 << 0.0 << 100.0 << 25 << 0.6 << 0.0 << 0;
    QTest::newRow("5 % noise 1 drift 20 mmHg/h") << 5.0 << 1.0 << 100.0 << 50 << 0.0 << 20.0 << 0;
    QTest::newRow("0.7 % noise 2 drift -20 mmHg/h at 25") << 0.7 << 2.0 << 300.0 << 25 << 0.0 << -20.0 << 0;
    // A step little over the smallest (5.3 mmHg against 5.0) through 2 mmHg
    // of noise: its levels, each known to about 0.1 mmHg, may put it a little
    // under 5.0. Noise that did so with these seeds.
    QTest::newRow("0.7 % noise 2 at 25 seed 41") << 0.7 << 2.0 << 100.0 << 25 << 0.0 << 0.0 << 41;
    QTest::newRow("0.7 % noise 2 at 25 seed 54") << 0.7 << 2.0 << 100.0 << 25 << 0.0 << 0.0 << 54;
    QTest::newRow("0.7 % noise 2 rise 300 at 25 seed 41") << 0.7 << 2.0 << 300.0 << 25 << 0.0 << 0.0 << 41;
    // The 90 % point of a change, where the signal bends towards its new
    // level, through noise: a line fitted across the bend met the level
    // late (by 20-50 ms), and noise on a fit of two samples made the slope
    // there look steep and the time well known. Seeds that did so.
    QTest::newRow("5 % noise 1 rise 300 at 25 seed 22") << 5.0 << 1.0 << 300.0 << 25 << 0.0 << 0.0 << 22;
    QTest::newRow("5 % noise 1 rise 300 at 25 seed 63") << 5.0 << 1.0 << 300.0 << 25 << 0.0 << 0.0 << 63;
    QTest::newRow("1.3 % noise 0.3 rise 100 seed 68") << 1.3 << 0.3 << 100.0 << 50 << 0.0 << 0.0 << 68;
    QTest::newRow("1.3 % noise 0.3 rise 100 seed 86") << 1.3 << 0.3 << 100.0 << 50 << 0.0 << 0.0 << 86;
}

void TestMeasurementTruth::gasSteps()
{
    QFETCH(double, stepPercent);
    QFETCH(double, noise);
    QFETCH(double, riseMs);
    QFETCH(int, rate);
    QFETCH(double, lostS);
    QFETCH(double, drift);
    QFETCH(int, seed);

    // 2.6 % and 2.6 % + the step in turn, 20 s each: four steps.
    const double base = 2.6;
    const double high = base + stepPercent;
    const std::string schedule = "2.6@0," + std::to_string(high) + "@20,2.6@40," + std::to_string(high) + "@60,2.6@80";
    std::optional<simbench::LostPort> lost;
    if (lostS > 0)
        lost = simbench::LostPort{60.0 - lostS / 2, lostS}; // the third step, at 60 s, in its middle
    boardsim::BoardSettings settings = gasBench(schedule, riseMs, noise, drift);
    if (seed > 0)
        settings.seed = static_cast<std::uint32_t>(seed);
    const RunInput capture
        = simbench::run(settings, 100, rate, seed > 0 ? static_cast<std::uint32_t>(seed) : 3, lost);
    const Series wave = simbench::waveformOnBoardClock(capture, rate);

    const std::vector<Step> steps = findSteps(wave, {});
    QCOMPARE(steps.size(), std::size_t(4));
    const double tolerance = std::max(0.020, 1.0 / rate);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& s = steps[i];
        const QString seen = QStringLiteral("step %1: %2").arg(i + 1).arg(describe(s));
        QCOMPARE(s.rising(), i % 2 == 0);
        // The levels, against the gas on either side of the step.
        const double switchS = 20.0 * static_cast<double>(i + 1);
        const double lowTruth = truthMmhg(capture, base, drift, switchS - 10, switchS + 10);
        const double highTruth = truthMmhg(capture, high, drift, switchS - 10, switchS + 10);
        const double before = s.rising() ? lowTruth : highTruth;
        const double after = s.rising() ? highTruth : lowTruth;
        QVERIFY2(std::abs(s.levelBefore - before) <= 0.5, qPrintable(seen + " before " + QString::number(before)));
        QVERIFY2(std::abs(s.levelAfter - after) <= 0.5, qPrintable(seen + " after " + QString::number(after)));

        if (lostS > 0 && i == 2) {
            // The change happened while nothing arrived.
            QVERIFY2(!s.measurable(), qPrintable(seen));
            QVERIFY2(s.notMeasurableReason.find("gap") != std::string::npos, qPrintable(seen));
            QVERIFY(!s.measuredResponseS());
            continue;
        }
        if (!s.measurable()) {
            // Only the noise may hide a response time here, and it must say so.
            QVERIFY2(noise > 0, qPrintable(seen));
            QVERIFY2(s.notMeasurableReason.find("noise") != std::string::npos, qPrintable(seen));
            continue;
        }
        QVERIFY2(std::abs(s.responseS() - riseMs / 1000) <= tolerance, qPrintable(seen));
    }
}

void TestMeasurementTruth::noiseThatHidesEveryLevel()
{
    // Ten minutes of 2.6 % with 8 mmHg of noise: no plateau can be told
    // within half the smallest step, so there is none, and the search says why.
    const RunInput capture = simbench::run(gasBench("2.6", 100, 8), 600);
    const Series wave = simbench::waveformOnBoardClock(capture);
    const StepSearch found = searchSteps(wave, indexRange(wave, {}));
    QVERIFY(found.plateaus.empty());
    QVERIFY(found.steps.empty());
    QVERIFY2(found.notMeasurableReason.find("noise") != std::string::npos, found.notMeasurableReason.c_str());
}

void TestMeasurementTruth::ordinaryNoise_data()
{
    QTest::addColumn<int>("bpm"); // 0: four gas steps of 38 mmHg above 19.8 mmHg, 20 s apart
    QTest::addColumn<double>("riseMs");
    QTest::addColumn<int>("rate");

    // 0.3 mmHg of noise on 38 mmHg steps: the times scatter by 3-5 ms over
    // the noise, far inside their tolerance of 20 ms, so (nearly) every one
    // is given, and right.
    QTest::newRow("gas steps 100 ms") << 0 << 100.0 << 50;
    QTest::newRow("gas steps 150 ms at 25") << 0 << 150.0 << 25;
    QTest::newRow("breath simulator 15 bpm 1:2 150 ms") << 15 << 150.0 << 50;
}

void TestMeasurementTruth::ordinaryNoise()
{
    QFETCH(int, bpm);
    QFETCH(double, riseMs);
    QFETCH(int, rate);

    const double tolerance = std::max(0.020, 1.0 / rate);
    std::size_t steps = 0;
    std::size_t notMeasured = 0;
    for (std::uint32_t seed = 1; seed <= 8; ++seed) {
        boardsim::BoardSettings settings = gasBench(bpm > 0 ? "5" : "2.6@0,7.6@20,2.6@40,7.6@60,2.6@80", riseMs, 0.3);
        settings.seed = seed;
        if (bpm > 0) {
            settings.breathsPerMinute = bpm;
            settings.gas->breathing = boardsim::BreathRatio{1, 2};
        }
        const RunInput capture = simbench::run(settings, bpm > 0 ? 32 : 100, rate, seed);
        const Series wave = simbench::waveformOnBoardClock(capture, rate);
        const StepSearch found = searchSteps(wave, indexRange(wave, bpm > 0 ? TimeRange{2, 32} : TimeRange{}));
        if (bpm == 0)
            QCOMPARE(found.steps.size(), std::size_t(4));
        for (const Step& s : found.steps) {
            const QString seen = QStringLiteral("seed %1: %2").arg(seed).arg(describe(s));
            ++steps;
            if (!s.measurable()) {
                QVERIFY2(s.notMeasurableReason.find("noise") != std::string::npos, qPrintable(seen));
                ++notMeasured;
                continue;
            }
            QVERIFY2(std::abs(s.responseS() - riseMs / 1000) <= tolerance, qPrintable(seen));
        }
    }
    // A few may come out unlucky enough to be called not measurable (the
    // uncertainty is itself judged from the noisy samples); not one in ten.
    QVERIFY2(notMeasured * 10 < steps,
             qPrintable(QStringLiteral("%1 of %2 not measurable").arg(notMeasured).arg(steps)));
}

void TestMeasurementTruth::breathSimulator_data()
{
    QTest::addColumn<int>("bpm");
    QTest::addColumn<QString>("ie");
    QTest::addColumn<double>("riseMs");
    QTest::addColumn<double>("noise");
    QTest::addColumn<int>("rate");

    QTest::newRow("10 bpm 1:1 100 ms") << 10 << "1:1" << 100.0 << 0.0 << 50;
    QTest::newRow("10 bpm 1:3 300 ms noise 1") << 10 << "1:3" << 300.0 << 1.0 << 50;
    QTest::newRow("20 bpm 1:2 300 ms noise 1") << 20 << "1:2" << 300.0 << 1.0 << 50;
    QTest::newRow("30 bpm 1:1 250 ms") << 30 << "1:1" << 250.0 << 0.0 << 50;
    QTest::newRow("40 bpm 1:1 250 ms") << 40 << "1:1" << 250.0 << 0.0 << 50;
    QTest::newRow("40 bpm 1:1 250 ms noise 1") << 40 << "1:1" << 250.0 << 1.0 << 50;
    QTest::newRow("40 bpm 1:1 250 ms at 25") << 40 << "1:1" << 250.0 << 0.0 << 25;
    QTest::newRow("60 bpm 1:1 100 ms") << 60 << "1:1" << 100.0 << 0.0 << 50;
    QTest::newRow("60 bpm 1:3 300 ms") << 60 << "1:3" << 300.0 << 0.0 << 50;
    QTest::newRow("60 bpm 1:2 300 ms noise 1 at 25") << 60 << "1:2" << 300.0 << 1.0 << 25;
    // Much noise on short phases: few samples to a level, and the edges
    // close by.
    QTest::newRow("40 bpm 1:2 100 ms noise 2") << 40 << "1:2" << 100.0 << 2.0 << 50;
    QTest::newRow("40 bpm 1:2 100 ms noise 2 at 25") << 40 << "1:2" << 100.0 << 2.0 << 25;
    QTest::newRow("20 bpm 1:1 100 ms noise 2") << 20 << "1:1" << 100.0 << 2.0 << 50;
    // A fast sensor through noise: each crossing has a sample or two to go on.
    QTest::newRow("30 bpm 1:3 100 ms noise 1") << 30 << "1:3" << 100.0 << 1.0 << 50;
}

void TestMeasurementTruth::breathSimulator()
{
    QFETCH(int, bpm);
    QFETCH(QString, ie);
    QFETCH(double, riseMs);
    QFETCH(double, noise);
    QFETCH(int, rate);

    boardsim::BoardSettings settings = gasBench("5", riseMs, noise);
    settings.breathsPerMinute = bpm;
    const auto ratio = boardsim::parseBreathRatio(ie.toStdString());
    settings.gas->breathing = ratio;
    const RunInput capture = simbench::run(settings, 62, rate);
    const Series wave = simbench::waveformOnBoardClock(capture, rate);
    const StepSearch found = searchSteps(wave, indexRange(wave, {2, 62}));

    // Inspiration at 0 %, expiration at 5 %: the shorter of the two phases
    // decides whether the signal settles.
    const double period = 60.0 / bpm;
    const double shorter = period * std::min(ratio->inspiration, ratio->expiration)
        / (ratio->inspiration + ratio->expiration);
    const bool settles = shorter >= 3 * riseMs / 1000;
    const double tolerance = std::max(0.020, 1.0 / rate);
    const double high = truthMmhg(capture, 5, 0, 2, 62);

    if (found.steps.empty()) {
        // Nothing at all is only right where nothing settles, and then it says so.
        QVERIFY2(!settles, found.notMeasurableReason.c_str());
        QVERIFY(!found.notMeasurableReason.empty());
        return;
    }
    // An edge a breath, both ways, less the range's ends.
    const std::size_t edges = static_cast<std::size_t>(2 * bpm);
    QVERIFY2(found.steps.size() + 3 >= edges, qPrintable(QString::number(found.steps.size())));
    std::size_t measured = 0;
    for (const Step& s : found.steps) {
        const QString seen = describe(s);
        // The levels, wherever the phases settle: the inspired 0 % (the
        // board cannot send values below 0, so the noise there is cut off)
        // and the expired 5 %; within 0.5 mmHg, or the step says how well
        // the noise lets them be known. (Without noise, a phase of a few
        // rise times may not quite reach 0: within 1 mmHg.)
        if (settles) {
            const double allowed = s.levelNote.empty() ? 0.5 : std::max(0.5, s.levelUncertaintyMmhg);
            const QString levels = seen + QStringLiteral(", levels known to %1").arg(s.levelUncertaintyMmhg);
            QVERIFY2(std::min(s.levelBefore, s.levelAfter) <= (noise > 0 ? allowed : 1.0), qPrintable(levels));
            QVERIFY2(std::abs(std::max(s.levelBefore, s.levelAfter) - high) <= allowed,
                     qPrintable(levels + " high " + QString::number(high)));
        }
        if (!s.measurable()) {
            QVERIFY2(!settles || noise > 0, qPrintable(seen));
            // Where the phases settle only noise can hide an edge; where they
            // do not, the edge says so (the unsettled level may also read as
            // noise).
            if (settles)
                QVERIFY2(s.notMeasurableReason.find("noise") != std::string::npos, qPrintable(seen));
            else
                QVERIFY2(s.notMeasurableReason.find("settle") != std::string::npos
                             || s.notMeasurableReason.find("noise") != std::string::npos,
                         qPrintable(seen));
            continue;
        }
        ++measured;
        QVERIFY2(std::abs(s.responseS() - riseMs / 1000) <= tolerance, qPrintable(seen));
    }
    QVERIFY(measured <= edges + 1);
    // Without noise every edge that settles is measured.
    if (settles && noise == 0)
        QCOMPARE(measured, found.steps.size());
}

void TestMeasurementTruth::respirationAcrossGaps_data()
{
    QTest::addColumn<int>("bpm");
    QTest::addColumn<double>("noise");
    QTest::addColumn<double>("lostS");

    // A lost port of about a breath (the breaths either side seem one long
    // breath, regular enough to pass), of a few breaths, and none.
    QTest::newRow("20 bpm lost 3 s") << 20 << 0.0 << 3.0;
    QTest::newRow("20 bpm lost 4.5 s noise 1") << 20 << 1.0 << 4.5;
    QTest::newRow("12 bpm lost 10 s") << 12 << 0.0 << 10.0;
    QTest::newRow("30 bpm lost 1.5 s noise 2") << 30 << 2.0 << 1.5;
    QTest::newRow("20 bpm no gap") << 20 << 1.0 << 0.0;
}

void TestMeasurementTruth::respirationAcrossGaps()
{
    QFETCH(int, bpm);
    QFETCH(double, noise);
    QFETCH(double, lostS);

    boardsim::BoardSettings settings = gasBench("5", 100, noise);
    settings.breathsPerMinute = bpm;
    settings.gas->breathing = boardsim::parseBreathRatio("1:2");
    std::optional<simbench::LostPort> lost;
    if (lostS > 0)
        lost = simbench::LostPort{40.3, lostS};
    const RunInput capture = simbench::run(settings, 92, 50, 3, lost);
    const Series wave = simbench::waveformOnBoardClock(capture);
    const RespirationResult r
        = measureRespiration(wave, simbench::readout(capture, Readout::Respiration), {2, 92});

    // The rate from the breaths on either side of the gap, or why not,
    // naming the gap; never the breaths counted over the time lost.
    const QString seen = r.countedBpm ? QString::number(*r.countedBpm, 'f', 3) + " bpm, "
            + QString::number(r.breaths) + " breaths"
                                      : r.whyNot->text();
    if (!r.countedBpm) {
        QVERIFY2(lostS > 0, qPrintable(seen));
        QVERIFY2(r.whyNot->reason.contains(QLatin1String("gap")), qPrintable(seen));
        return;
    }
    QVERIFY2(std::abs(*r.countedBpm - bpm) <= 0.5, qPrintable(seen));
    // No breath is counted that the board breathed while nothing arrived.
    const double seconds = 90 - lostS;
    QVERIFY2(static_cast<double>(r.breaths) <= seconds * bpm / 60 + 2, qPrintable(seen));
    QCOMPARE(r.gapsLeftOut, lostS > 0 ? std::size_t(1) : std::size_t(0));
}

QTEST_GUILESS_MAIN(TestMeasurementTruth)
#include "test_measurement_truth.moc"
