// The simulator's gas bench is the known truth: what it was told to do
// (gas steps, sensor rise time, breath rate, drift) must come back out of its
// bytes through the program's decoder and the analysis.

#include "analysis/Accuracy.h"
#include "analysis/Drift.h"
#include "analysis/Respiration.h"
#include "analysis/ResultsJson.h"
#include "analysis/RunAnalysis.h"
#include "analysis/Steps.h"
#include "tests/analysis/SimulatedBench.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <cmath>

using namespace analysis;

namespace {

// The fixed seed makes every capture repeatable. The schedule is level@seconds, and the rise time
// and noise go straight into the gas settings.
boardsim::BoardSettings gasBench(const std::string& schedule, double riseMs, double noise)
{
    boardsim::BoardSettings settings;
    settings.seed = 17;
    boardsim::GasSettings gas;
    std::string error;
    gas.schedule = *boardsim::parseGasSchedule(schedule, error);
    gas.riseMs = riseMs;
    gas.noiseMmhg = noise;
    settings.gas = gas;
    return settings;
}

} // namespace

class TestSimulatorTruth : public QObject {
    Q_OBJECT

private slots:
    void stepsComeBackWithTheirRiseTime_data();
    void stepsComeBackWithTheirRiseTime();
    void accuracyOnAReferenceGas();
    void breathSimulatorRate_data();
    void breathSimulatorRate();
    void driftOverAnHour();
    void automaticResultsAsJson();
};

void TestSimulatorTruth::stepsComeBackWithTheirRiseTime_data()
{
    QTest::addColumn<double>("riseMs");
    QTest::addColumn<double>("noise");
    QTest::addColumn<int>("rate");

    // 3 rise times × 2 noise levels × 2 rates give 12 rows.
    for (const double rise : {100.0, 300.0, 1000.0})
        for (const double noise : {0.0, 0.3})
            for (const int rate : {50, 25}) {
                const QByteArray name = "rise " + QByteArray::number(rise) + " ms noise " + QByteArray::number(noise)
                    + " at " + QByteArray::number(rate) + " Hz";
                QTest::newRow(name.constData()) << rise << noise << rate;
            }
}

void TestSimulatorTruth::stepsComeBackWithTheirRiseTime()
{
    QFETCH(double, riseMs);
    QFETCH(double, noise);
    QFETCH(int, rate);

    // 0 and 5 % gas in turn, 10 s each.
    const auto capture = simbench::run(gasBench("0@0,5@10,0@20,5@30,0@40", riseMs, noise), 50, rate);
    const Series wave = simbench::waveformOnBoardClock(capture, rate);
    // The mean pressure turns the 5 % step into mmHg for the level check.
    const double pressure = momentsOf(simbench::readout(capture, Readout::Pressure).v).mean;

    const std::vector<Step> steps = findSteps(wave, {});
    // The switches at 10, 20, 30 and 40 s make four steps.
    QCOMPARE(steps.size(), std::size_t(4));
    // Without noise the tolerance is one sample: 20 ms at 50 Hz, 40 ms at 25 Hz. With noise it is
    // 40 ms at 50 Hz and about 56.6 ms at 25 Hz.
    const double allowedS = noise > 0 ? 0.040 * std::sqrt(50.0 / rate) : 1.0 / rate;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& s = steps[i];
        // The schedule starts at 0 %, so even-numbered steps rise and odd ones fall.
        QCOMPARE(s.rising(), i % 2 == 0);
        // On the board's clock the steps are 10 s apart, as scheduled.
        QVERIFY(std::abs((s.leavesS + s.reachesS) / 2 - 10.0 * static_cast<double>(i + 1)) < 1.5);
        if (i > 0 && s.measurable() && steps[i - 1].measurable())
            QVERIFY(std::abs((s.at10S - steps[i - 1].at10S) - 10.0) < 0.05);
        // Example: at 760 mmHg, 5 % is 38 mmHg. The higher of the two levels must be within 0.1 of
        // it.
        const double high = 5.0 / 100 * pressure;
        QVERIFY2(std::abs(std::max(s.levelBefore, s.levelAfter) - high) <= 0.1,
                 qPrintable(QString::number(std::max(s.levelBefore, s.levelAfter))));
        // A step may go unmeasured only when there is noise, and its reason must name the noise.
        if (!s.measurable()) {
            QVERIFY2(noise > 0 && s.notMeasurableReason.find("noise") != std::string::npos,
                     s.notMeasurableReason.c_str());
            continue;
        }
        QVERIFY2(std::abs(s.responseS() - riseMs / 1000) <= allowedS,
                 qPrintable(QStringLiteral("step %1: %2 ms for %3 ms").arg(i).arg(s.responseS() * 1000).arg(riseMs)));
    }
}

void TestSimulatorTruth::accuracyOnAReferenceGas()
{
    // 5 % gas held for a minute with 0.3 mmHg of noise.
    const auto capture = simbench::run(gasBench("5", 100, 0.3), 60);
    const Series wave = simbench::waveformOnBoardClock(capture);
    const AccuracyResult r
        = measureAccuracy(simbench::readout(capture, Readout::Etco2), wave,
                          simbench::readout(capture, Readout::Pressure), {5, 55}, {5.0, GasReference::Unit::Percent});
    QVERIFY(r.valid);
    // The pressure must lie within 10 mmHg of 760.
    QVERIFY(*r.pressureMmhg > 750 && *r.pressureMmhg < 770);
    QVERIFY2(std::abs(r.waveform.stats.mean - r.referenceMmhg) <= 0.1,
             qPrintable(QString::number(r.waveform.difference)));
    QVERIFY2(std::abs(r.etco2.stats.mean - r.referenceMmhg) <= 0.1, qPrintable(QString::number(r.etco2.difference)));
    // The waveform's spread must match the 0.3 mmHg of noise put in, within 0.05.
    QVERIFY(std::abs(r.waveform.stats.sd - 0.3) < 0.05);
    QCOMPARE(r.pass, std::optional<bool>(true));
    // inCO2 shows the level too on a steady gas, and the respiration 0.
    QVERIFY(std::abs(momentsOf(simbench::readout(capture, Readout::Inco2).v).mean - r.referenceMmhg) <= 0.1);
    QCOMPARE(momentsOf(simbench::readout(capture, Readout::Respiration).v).max, 0.0);
}

void TestSimulatorTruth::breathSimulatorRate_data()
{
    QTest::addColumn<int>("bpm");
    QTest::addColumn<QString>("ie");

    QTest::newRow("15 a minute, 1:2") << 15 << "1:2";
    QTest::newRow("10 a minute, 1:1") << 10 << "1:1";
    QTest::newRow("22 a minute, 1:1.5") << 22 << "1:1.5";
}

void TestSimulatorTruth::breathSimulatorRate()
{
    QFETCH(int, bpm);
    QFETCH(QString, ie);

    // Each row runs 75 s with a 150 ms rise. The counted rate, the readout and the levels are
    // judged between 10 and 70 s.
    boardsim::BoardSettings settings = gasBench("5", 150, 0.3);
    settings.breathsPerMinute = bpm;
    settings.gas->breathing = boardsim::parseBreathRatio(ie.toStdString());
    const auto capture = simbench::run(settings, 75);
    const Series wave = simbench::waveformOnBoardClock(capture);

    RespirationOptions options;
    options.referenceBpm = bpm;
    const RespirationResult r
        = measureRespiration(wave, simbench::readout(capture, Readout::Respiration), {10, 70}, options);
    QVERIFY(r.countedBpm);
    // The breaths counted from the waveform must give the set rate within 0.5 per minute.
    QVERIFY2(std::abs(*r.countedBpm - bpm) <= 0.5, qPrintable(QString::number(*r.countedBpm)));
    QVERIFY(*r.countedPass && *r.readoutPass);
    QCOMPARE(r.readout.mean, double(bpm));
    // etCO2 and inCO2 show each breath's top and bottom.
    const double etco2 = momentsOf(valuesIn(simbench::readout(capture, Readout::Etco2),
                                            indexRange(simbench::readout(capture, Readout::Etco2), {10, 70})))
                             .mean;
    // etCO2 follows the plateau within 1 mmHg, and inCO2 stays near the 0 % floor.
    QVERIFY(std::abs(etco2 - *r.plateauMmhg) < 1.0);
    const double inco2 = momentsOf(valuesIn(simbench::readout(capture, Readout::Inco2),
                                            indexRange(simbench::readout(capture, Readout::Inco2), {10, 70})))
                             .mean;
    QVERIFY(inco2 < 1.0);
    // And the square wave's edges are steps with the sensor's rise time; at
    // 22 a minute inspiration lasts 1.1 s, so plateaus of half a second count.
    StepOptions stepOptions;
    // At 22 a minute a breath lasts about 2.73 s; 1:1.5 gives about 1.09 s of inspiration and 1.64
    // s of expiration, so a 0.5 s plateau minimum lets both count.
    stepOptions.minPlateauS = 0.5;
    const auto summary = summariseSteps(findSteps(wave, {10, 70}, stepOptions));
    // A 60 s window holds bpm breaths; one lost rise at an edge is allowed, and at least half of
    // the rises must be measured.
    QVERIFY(summary.rises.count + summary.rises.notMeasured >= std::size_t(bpm - 1));
    QVERIFY(summary.rises.count >= std::size_t(bpm / 2));
    QVERIFY2(std::abs(summary.rises.medianS - 0.15) <= 0.02, qPrintable(QString::number(summary.rises.medianS)));
    QVERIFY(std::abs(summary.falls.medianS - 0.15) <= 0.02);
}

void TestSimulatorTruth::driftOverAnHour()
{
    boardsim::BoardSettings settings = gasBench("5", 100, 0.3);
    settings.gas->driftMmhgPerHour = 1.5;
    // The capture lasts an hour with 1.5 mmHg/h of drift. Both the waveform and Etco2 must find it
    // within 5 %, that is ±0.075.
    const auto capture = simbench::run(settings, 3600);
    const Series wave = simbench::waveformOnBoardClock(capture);

    const DriftResult onWave = measureDrift(wave, {});
    const DriftResult onEtco2 = measureDrift(simbench::readout(capture, Readout::Etco2), {});
    QVERIFY2(std::abs(onWave.perHour - 1.5) <= 0.05 * 1.5, qPrintable(QString::number(onWave.perHour)));
    QVERIFY2(std::abs(onEtco2.perHour - 1.5) <= 0.05 * 1.5, qPrintable(QString::number(onEtco2.perHour)));
}

void TestSimulatorTruth::automaticResultsAsJson()
{
    // What --analyze prints for the simulator's gas run: the steps it was
    // given, with its rise time, and the readouts' drift.
    boardsim::BoardSettings settings = gasBench("0@0,5@20,0@40,2.5@60", 300, 0.3);
    settings.gas->driftMmhgPerHour = 0;
    const auto capture = simbench::run(settings, 80);
    analysis::RunInput input = capture;
    // The marker at 19.5 s comes half a second before the first switch, so only step 0 can have a
    // delay.
    input.markersS = {19.5};
    const QJsonObject json = resultsToJson(analyseRun(input));

    // Through text and back, as a script would read it.
    const QJsonObject o = QJsonDocument::fromJson(QJsonDocument(json).toJson()).object();
    QCOMPARE(o["stepCount"].toInt(), 3);
    const QJsonArray steps = o["steps"].toArray();
    QCOMPARE(steps.size(), 3);
    const char* directions[] = {"rise", "fall", "rise"};
    // About 38 mmHg for 5 % and 19 for 2.5 %, each within 0.6.
    const double sizes[] = {38, -38, 19};
    for (int i = 0; i < 3; ++i) {
        const QJsonObject step = steps[i].toObject();
        QCOMPARE(step["direction"].toString(), QString(directions[i]));
        QVERIFY(std::abs(step["size"].toDouble() - sizes[i]) < 0.6);
        // A response time, or null and why.
        if (step["responseMs"].isNull())
            QVERIFY2(step["notMeasurable"].toString().contains("noise"), qPrintable(step["notMeasurable"].toString()));
        else
            QVERIFY2(std::abs(step["responseMs"].toDouble() - 300) <= 20,
                     qPrintable(QString::number(step["responseMs"].toDouble())));
    }
    // The marker half a second before the first switch.
    QCOMPARE(steps[0].toObject().contains("delayMs"), !steps[0].toObject()["responseMs"].isNull());
    QVERIFY(!steps[1].toObject().contains("delayMs"));
    // Steps 0 and 2 are the rises, measured or not.
    QCOMPARE(o["rises"].toObject()["count"].toInt() + o["rises"].toObject()["notMeasured"].toInt(), 2);
    QCOMPARE(o["plateauCount"].toInt(), 4);
    // The run holds one sample clock, nominal 50 Hz, with a fitted rate within 0.05 of it.
    QCOMPARE(o["sampleClockCount"].toInt(), 1);
    const QJsonArray clock = o["sampleClock"].toArray();
    QCOMPARE(clock.size(), 1);
    QCOMPARE(clock[0].toObject()["nominalRate"].toInt(), 50);
    QVERIFY(std::abs(clock[0].toObject()["fittedRate"].toDouble() - 50) < 0.05);
    const QJsonObject readouts = o["readouts"].toObject();
    // 80 s is too short for a drift: no figure, and the reason.
    for (const char* key : {"etco2", "inco2", "respiration", "fio2", "pressure", "temperature", "flow"}) {
        const QJsonObject drift = readouts[key].toObject()["drift"].toObject();
        QVERIFY2(!drift["valid"].toBool() && drift["perHour"].isNull(), key);
        QCOMPARE(drift["reasonCode"].toString(), QStringLiteral("tooShort"));
    }
    // The gas run holds no breaths, so the respiration readout never goes above 0.
    QCOMPARE(o["respiration"].toObject()["readout"].toObject()["max"].toDouble(), 0.0);
}

QTEST_GUILESS_MAIN(TestSimulatorTruth)
#include "test_simulator_truth.moc"
