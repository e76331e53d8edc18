// Measurements on the simulator's realistic runs, against the truth it was
// given: either right within their tolerance, or no figure and the reason.
// Gas steps and noise are no breaths; settling finds the level a range ends
// on; accuracy of a breathing trace stands on its plateaus; drift wants a
// span, one level and an interval; what is missing is null, never 0.

#include "analysis/Accuracy.h"
#include "analysis/Drift.h"
#include "analysis/MeasurementText.h"
#include "analysis/Measurements.h"
#include "analysis/Respiration.h"
#include "analysis/ResultConversion.h"
#include "analysis/ResultsJson.h"
#include "analysis/RunAnalysis.h"
#include "analysis/Settling.h"
#include "tests/analysis/SimulatedBench.h"

#include <QJsonDocument>
#include <QTest>

#include <cmath>

using namespace analysis;

namespace {

// Seed 23 makes every run reproducible. The schedule is "level@seconds" pairs, so "0@0,5@179"
// steps from 0 to 5 % at 179 s. With bpm 0 the breath simulator stays off and ie is ignored; a
// positive bpm sets the breath rate and the inspiration:expiration ratio parsed from ie.
boardsim::BoardSettings gasBench(const std::string& schedule, double riseMs, double noise, int bpm = 0,
                                 const std::string& ie = {})
{
    boardsim::BoardSettings settings;
    settings.seed = 23;
    boardsim::GasSettings gas;
    std::string error;
    gas.schedule = *boardsim::parseGasSchedule(schedule, error);
    gas.riseMs = riseMs;
    gas.noiseMmhg = noise;
    if (bpm > 0) {
        settings.breathsPerMinute = bpm;
        gas.breathing = boardsim::parseBreathRatio(ie);
    }
    settings.gas = gas;
    return settings;
}

// Takes the mean of the values that indexRange finds inside range.
double meanOf(const Series& s, TimeRange range = {})
{
    return momentsOf(valuesIn(s, indexRange(s, range))).mean;
}

// Turns an optional NotMeasurable into its cause key, or "measured" when it is empty, so each data
// row can compare against one string.
QString causeOf(const std::optional<NotMeasurable>& why)
{
    return why ? unmeasurableKey(why->cause) : QStringLiteral("measured");
}

} // namespace

// Each test runs the board simulator with known gas, breathing and drift, then checks that each
// measurement either matches that truth within tolerance or gives no figure with the expected
// cause.
class TestMeasurementLimits : public QObject {
    Q_OBJECT

private slots:
    void respirationOnlyFromBreathing_data();
    void respirationOnlyFromBreathing();
    void settlingOnTheLevelTheRangeEndsOn_data();
    void settlingOnTheLevelTheRangeEndsOn();
    void accuracyOnWhatCarriesTheGas_data();
    void accuracyOnWhatCarriesTheGas();
    void driftWhereItMeansSomething_data();
    void driftWhereItMeansSomething();
    void missingResultsAreNullWithAReason();
    void oneReadingHasNoSpread();
};

// The first four rows have no breath simulator and must give no rate. Gas steps and a quiet steady
// gas give noBreathing; changes the size of the noise give lostInNoise. The last three rows
// breathe at 10 to 40 bpm with different I:E ratios and noise levels.
void TestMeasurementLimits::respirationOnlyFromBreathing_data()
{
    QTest::addColumn<QString>("schedule");
    QTest::addColumn<double>("noise");
    QTest::addColumn<int>("bpm"); // 0: no breath simulator
    QTest::addColumn<QString>("ie");
    QTest::addColumn<QString>("cause"); // "measured" when the rate must come out

    // Steps every 30 s between 0 and 5 % are gas changes, not breaths, even though they alternate
    // like a slow breath.
    QTest::newRow("steady gas with gas steps") << "0@0,5@30,0@60,5@90,0@120,5@150" << 0.3 << 0 << "" << "noBreathing";
    // Under 2 mmHg of noise, steps this small must be reported as lostInNoise, not as breathing or
    // noBreathing.
    QTest::newRow("noise steps of 10 mmHg") << "2.6@0,3.9@30,2.6@60,3.9@90,2.6@120,3.9@150" << 2.0 << 0 << ""
                                            << "lostInNoise";
    QTest::newRow("pure noise of 2 mmHg") << "2.6" << 2.0 << 0 << "" << "lostInNoise";
    QTest::newRow("a steady gas, quiet") << "5" << 0.0 << 0 << "" << "noBreathing";
    QTest::newRow("breathing 15 at 1:2") << "5" << 0.3 << 15 << "1:2" << "measured";
    QTest::newRow("breathing 40 at 1:1, 2 mmHg noise") << "5" << 2.0 << 40 << "1:1" << "measured";
    QTest::newRow("breathing 10 at 1:3") << "5" << 1.0 << 10 << "1:3" << "measured";
}

void TestMeasurementLimits::respirationOnlyFromBreathing()
{
    QFETCH(QString, schedule);
    QFETCH(double, noise);
    QFETCH(int, bpm);
    QFETCH(QString, ie);
    QFETCH(QString, cause);

    // A 180 s run with a 150 ms sensor rise, measured over 5 to 175 s so the first and last
    // seconds of the run lie outside the range.
    const auto capture = simbench::run(gasBench(schedule.toStdString(), 150, noise, bpm, ie.toStdString()), 180);
    const Series wave = simbench::waveformOnBoardClock(capture);
    const RespirationResult r = measureRespiration(wave, simbench::readout(capture, Readout::Respiration), {5, 175});
    QCOMPARE(causeOf(r.whyNot), cause);
    if (cause == QLatin1String("measured")) {
        QVERIFY(r.countedBpm);
        // The counted rate must lie within half a breath per minute of the simulator's bpm.
        QVERIFY2(std::abs(*r.countedBpm - bpm) <= 0.5, qPrintable(QString::number(*r.countedBpm)));
    } else {
        // When no rate is measured there must also be zero breaths and a non-empty reason, not a
        // rate of 0.
        QVERIFY2(!r.countedBpm, qPrintable(QString::number(r.countedBpm.value_or(0))));
        QCOMPARE(r.breaths, std::size_t(0));
        QVERIFY(!r.whyNot->reason.isEmpty());
    }
}

void TestMeasurementLimits::settlingOnTheLevelTheRangeEndsOn_data()
{
    QTest::addColumn<int>("readout");
    QTest::addColumn<double>("riseMs");

    // Covers inCO2 and etCO2 with a fast sensor, and etCO2 with a slow one, whose settling takes
    // seconds rather than a fraction of one.
    QTest::newRow("inCO2, 300 ms sensor") << int(Readout::Inco2) << 300.0;
    QTest::newRow("etCO2, 300 ms sensor") << int(Readout::Etco2) << 300.0;
    QTest::newRow("etCO2, 2 s sensor") << int(Readout::Etco2) << 2000.0;
}

void TestMeasurementLimits::settlingOnTheLevelTheRangeEndsOn()
{
    QFETCH(int, readout);
    QFETCH(double, riseMs);

    // A range from 170.5 to 235.4 s across a step from 0 to 5 % at 179 s.
    const double stepS = 179;
    const auto capture = simbench::run(gasBench("0@0,5@179", riseMs, 0.3), 240);
    const Series& series = simbench::readout(capture, static_cast<Readout>(readout));
    // The expected level is 5 % of the mean pressure after the step; for example, a mean pressure
    // of 760 mmHg would give 38 mmHg.
    const double level = 0.05 * meanOf(simbench::readout(capture, Readout::Pressure), {stepS, 235.4});
    // Copies only the samples inside the range into their own series, so measureSettling sees 8.5
    // s before the step and the rest after it.
    const IndexRange in = indexRange(series, {170.5, 235.4});
    Series range;
    for (std::size_t i = in.begin; i < in.end; ++i)
        range.append(series.t[i], series.v[i]);

    const SettlingResult r = measureSettling(range, 170.5);
    QVERIFY(r.valid);
    // finalLevel must exist and lie within 0.2 of the expected level.
    QVERIFY2(r.finalLevel, qPrintable(r.whyNot ? r.whyNot->reason : QString()));
    QVERIFY2(std::abs(*r.finalLevel - level) <= 0.2, qPrintable(QString::number(*r.finalLevel)));
    // The sensor's first-order lag brings it within 1 mmHg of the level
    // tau ln(level) after the step; the next reading (twice a second) shows it.
    const double tau = riseMs / 1000 / std::log(9.0);
    // The remaining gap level·e^(-t/tau) falls to 1 mmHg at t = tau·ln(level). For a 300 ms rise,
    // tau = 0.3 / ln 9 ≈ 0.137 s; with a level of 38 this is about 0.50 s, so truth ≈ 179.50 s. A
    // 2 s rise gives about 3.3 s.
    const double truth = stepS + tau * std::log(level / 1.0);
    QVERIFY(r.settledAtS);
    // The upper bound of +0.6 s allows for the half-second gap between readings; the lower bound
    // of -0.1 s allows for small timing slack.
    QVERIFY2(*r.settledAtS >= truth - 0.1 && *r.settledAtS <= truth + 0.6,
             qPrintable(QStringLiteral("%1 for %2").arg(*r.settledAtS).arg(truth)));
    // The range starts at 0 %, before the step, so the readout cannot have been within the band
    // from the start.
    QVERIFY(!r.inBandFromStart);

    // The panel on the same range: from the range's start, never "after 0.00 s".
    MeasurementSettings settings;
    settings.readout = static_cast<Readout>(readout);
    const Series wave = simbench::waveformOnBoardClock(capture);
    const auto records
        = measure(MeasurementKind::Settling, settings, {wave, capture.readouts, capture.markersS}, {170.5, 235.4});
    const QString text = measurementText(records[0]).result;
    QVERIFY2(text.startsWith(QStringLiteral("settled after")), qPrintable(text));
    QVERIFY2(!text.contains(QStringLiteral("after 0.00 s")), qPrintable(text));
}

void TestMeasurementLimits::accuracyOnWhatCarriesTheGas_data()
{
    QTest::addColumn<QString>("schedule");
    QTest::addColumn<int>("bpm");
    QTest::addColumn<QString>("ie");
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    QTest::addColumn<bool>("judged");
    QTest::addColumn<int>("basis");

    // QTest columns hold the basis as an int, so the enum values are converted here and compared
    // the same way below.
    const int mean = int(ReadingAgreement::Basis::Mean);
    const int plateaus = int(ReadingAgreement::Basis::ExpiratoryPlateaus);
    // Steady gas is judged on the mean and breathing on the expiratory plateaus. A gas step inside
    // the range, or breathing across a gas change, must not be judged at all.
    QTest::newRow("steady 5 % gas") << "5" << 0 << "" << 10.0 << 50.0 << true << mean;
    QTest::newRow("breathing 15 at 1:2") << "5" << 15 << "1:2" << 10.0 << 50.0 << true << plateaus;
    QTest::newRow("breathing 30 at 1:1") << "5" << 30 << "1:1" << 10.0 << 50.0 << true << plateaus;
    // The range from 20 to 40 s contains the step at 30 s.
    QTest::newRow("a gas step in the range") << "0@0,5@30" << 0 << "" << 20.0 << 40.0 << false << mean;
    QTest::newRow("breathing across a gas change") << "2.5@0,5@30" << 15 << "1:2" << 10.0 << 50.0 << false
                                                   << plateaus;
}

void TestMeasurementLimits::accuracyOnWhatCarriesTheGas()
{
    QFETCH(QString, schedule);
    QFETCH(int, bpm);
    QFETCH(QString, ie);
    QFETCH(double, from);
    QFETCH(double, to);
    QFETCH(bool, judged);
    QFETCH(int, basis);

    // 55 s runs with a 150 ms rise and 0.3 noise, judged against a reference of 5 % given in
    // percent, so the pressure readout is needed to turn it into mmHg.
    const auto capture = simbench::run(gasBench(schedule.toStdString(), 150, 0.3, bpm, ie.toStdString()), 55);
    const Series wave = simbench::waveformOnBoardClock(capture);
    const AccuracyResult r = measureAccuracy(simbench::readout(capture, Readout::Etco2), wave,
                                             simbench::readout(capture, Readout::Pressure), {from, to},
                                             {5.0, GasReference::Unit::Percent});
    QVERIFY(r.valid);
    if (judged) {
        QCOMPARE(int(r.waveform.basis), basis);
        QVERIFY2(r.waveform.level, qPrintable(causeOf(r.waveform.whyNot)));
        // The gas is 5 % of the pressure the board reports; the level must
        // show it within half a mmHg, never the mean of a square wave.
        QVERIFY2(std::abs(r.waveform.difference) <= 0.5, qPrintable(QString::number(r.waveform.difference)));
        // Both the waveform's own verdict and the overall verdict must pass.
        QCOMPARE(r.waveform.pass, std::optional<bool>(true));
        QCOMPARE(r.pass, std::optional<bool>(true));
    } else {
        // A range that is not steady gives no level, the cause notSteady, no overall verdict and a
        // reason.
        QVERIFY(!r.waveform.level);
        QCOMPARE(causeOf(r.waveform.whyNot), QStringLiteral("notSteady"));
        QVERIFY(!r.pass);
        QVERIFY(r.whyNot);

        // The panel says so instead of a verdict.
        MeasurementSettings settings;
        // Default settings; the record must show "-" as its verdict and "not measurable" in its
        // result.
        const auto records = measure(MeasurementKind::Accuracy, settings,
                                     {wave, capture.readouts, capture.markersS}, {from, to});
        QCOMPARE(records.size(), std::size_t(1));
        const MeasurementText text = measurementText(records[0]);
        QCOMPARE(text.verdict, QStringLiteral("-"));
        QVERIFY2(text.result.contains(QStringLiteral("not measurable")), qPrintable(text.result));
    }
}

void TestMeasurementLimits::driftWhereItMeansSomething_data()
{
    QTest::addColumn<QString>("schedule");
    QTest::addColumn<int>("bpm");
    QTest::addColumn<double>("driftPerHour");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<bool>("onWaveform"); // or on etCO2
    QTest::addColumn<QString>("cause");

    // 20-minute runs with a set drift are measured. A breath simulator at 15 bpm, or a step at 450
    // s, gives notOneLevel, and 73 s of data gives tooShort.
    QTest::newRow("etCO2 over 20 min, 6 mmHg/h") << "5" << 0 << 6.0 << 1200.0 << false << "measured";
    QTest::newRow("waveform over 20 min, -3 mmHg/h") << "5" << 0 << -3.0 << 1200.0 << true << "measured";
    QTest::newRow("waveform of a breath simulator") << "5" << 15 << 0.0 << 900.0 << true << "notOneLevel";
    QTest::newRow("etCO2 across a gas step") << "2.5@0,5@450" << 0 << 0.0 << 900.0 << false << "notOneLevel";
    QTest::newRow("73 s of etCO2") << "5" << 0 << 6.0 << 73.0 << false << "tooShort";
}

void TestMeasurementLimits::driftWhereItMeansSomething()
{
    QFETCH(QString, schedule);
    QFETCH(int, bpm);
    QFETCH(double, driftPerHour);
    QFETCH(double, seconds);
    QFETCH(bool, onWaveform);
    QFETCH(QString, cause);

    // The "1:2" ratio matters only in rows with bpm above 0; settings.gas is always set by
    // gasBench, so it can be reached through ->.
    boardsim::BoardSettings settings = gasBench(schedule.toStdString(), 150, 0.3, bpm, "1:2");
    settings.gas->driftMmhgPerHour = driftPerHour;
    const auto capture = simbench::run(settings, seconds);
    const Series wave = simbench::waveformOnBoardClock(capture);
    // The waveform is measured with default options, while etCO2 uses the drift options for its
    // own readout.
    const DriftResult r = onWaveform ? measureDrift(wave, {})
                                     : measureDrift(simbench::readout(capture, Readout::Etco2), {},
                                                    driftOptionsFor(Readout::Etco2));
    QCOMPARE(r.unitPerHour(), QStringLiteral("mmHg/h"));
    QCOMPARE(causeOf(r.whyNot), cause);
    // As the panel and the report show it (the waveform is on etCO2's scale).
    const MeasurementResult shown = driftResult(r, Readout::Etco2, nullptr, {});
    const QString text = measurementText(shown).result;
    if (cause == QLatin1String("measured")) {
        // The board turns the gas into mmHg with the pressure it reports,
        // which wanders: the truth is the drift given plus 5 % of the
        // pressure's own slope.
        const Series& pressure = simbench::readout(capture, Readout::Pressure);
        // The pressure slope is per second, so 3600 turns it into a value per hour. For example, a
        // slope of 0.001 mmHg/s is 3.6 mmHg/h, 5 % of that is 0.18, and the truth for the 6 mmHg/h
        // row is then 6.18.
        const double truth = driftPerHour + 0.05 * fitLine(pressure.t, pressure.v).slope * 3600;
        QVERIFY(r.valid);
        // Within 10 %, and the interval holds the truth.
        QVERIFY2(std::abs(r.perHour - truth) <= 0.1 * std::abs(truth),
                 qPrintable(QStringLiteral("%1 for %2").arg(r.perHour).arg(truth)));
        QVERIFY2(r.perHourLow <= truth && truth <= r.perHourHigh,
                 qPrintable(QStringLiteral("%1 to %2 for %3").arg(r.perHourLow).arg(r.perHourHigh).arg(truth)));
        // The estimate must lie strictly inside its interval, so the interval cannot collapse to a
        // single point.
        QVERIFY(r.perHourLow < r.perHour && r.perHour < r.perHourHigh);
        QVERIFY2(text.contains(QStringLiteral(" mmHg/h, 95 % interval from ")), qPrintable(text));
    } else {
        // When drift is not measurable, the result has no values and no verdict, and its text
        // opens with the reason.
        QVERIFY(!r.valid);
        QVERIFY2(text.startsWith(QStringLiteral("not measurable: ")), qPrintable(text));
        QVERIFY(shown.values.empty());
        QVERIFY(!shown.pass);
        if (cause == QLatin1String("notOneLevel"))
            QVERIFY(r.whyNot->reason.startsWith(QStringLiteral("the signal does not hold one level")));
    }
}

void TestMeasurementLimits::oneReadingHasNoSpread()
{
    // A single etCO2 reading on the reference is judged, but it has no
    // standard deviation: the result leaves it out rather than give 0.
    Series etco2;
    etco2.append(1.0, 38.0);
    // The waveform and pressure series are empty, so only the etCO2 part has data to judge.
    const AccuracyResult a = measureAccuracy(etco2, Series{}, Series{}, TimeRange{0, 10}, GasReference{38.0}, Tolerance{});
    QCOMPARE(a.etco2.stats.count, std::size_t(1));
    // The standard deviation of a single reading is NaN, not 0.
    QVERIFY(std::isnan(a.etco2.stats.sd));
    const MeasurementResult r = accuracyResult(a, GasReference{38.0}, Tolerance{}, TimeRange{0, 10});
    QVERIFY(!r.values.empty());
    // No value may be labelled "sd" and every value shown must be finite, so the NaN never reaches
    // the output.
    for (const ResultValue& v : r.values) {
        QVERIFY2(v.label != QLatin1String("sd"), "a spread of one reading");
        QVERIFY2(std::isfinite(v.value), qPrintable(v.label));
    }
}

void TestMeasurementLimits::missingResultsAreNullWithAReason()
{
    // A steady gas for 40 s: no step, no breath, too short for a drift.
    const auto capture = simbench::run(gasBench("5", 150, 0.3), 40);
    const RunResults results = analyseRun(capture);
    // Writes the results to JSON text and parses them back, so the checks see what is actually
    // serialized, with missing figures stored as null.
    const QJsonObject o = QJsonDocument::fromJson(QJsonDocument(resultsToJson(results)).toJson()).object();

    // With no steps, rises and falls each have a count of 0, all five timing figures null and a
    // non-empty reason.
    QCOMPARE(o["stepCount"].toInt(), 0);
    for (const char* direction : {"rises", "falls"}) {
        const QJsonObject spread = o[direction].toObject();
        QCOMPARE(spread["count"].toInt(), 0);
        for (const char* key : {"medianMs", "lowerQuartileMs", "upperQuartileMs", "minMs", "maxMs"})
            QVERIFY2(spread[key].isNull(), key);
        QVERIFY(!spread["reason"].toString().isEmpty());
    }
    const QJsonObject breath = o["respiration"].toObject();
    QVERIFY(breath["countedBpm"].isNull());
    QVERIFY(breath["breaths"].isNull());
    QCOMPARE(breath["reasonCode"].toString(), QStringLiteral("noBreathing"));
    // Pressure drift gives a null perHour but still its unit, together with the reasonCode
    // tooShort.
    const QJsonObject drift = o["readouts"].toObject()["pressure"].toObject()["drift"].toObject();
    QVERIFY(drift["perHour"].isNull());
    QCOMPARE(drift["unit"].toString(), QStringLiteral("mmHg/h"));
    QCOMPARE(drift["reasonCode"].toString(), QStringLiteral("tooShort"));

    // The panel and the report read the same: the reason, no figure.
    const auto records = automaticMeasurements(results.whole);
    bool sawDrift = false;
    for (const MeasurementResult& result : records) {
        const MeasurementText m = measurementText(result);
        if (m.what.startsWith(QStringLiteral("Drift of"))) {
            sawDrift = true;
            QVERIFY2(m.result.startsWith(QStringLiteral("not measurable")), qPrintable(m.result));
            QVERIFY(result.values.empty());
        }
        if (m.what == QLatin1String("Respiration"))
            QVERIFY2(m.result.contains(QStringLiteral("counted rate not measurable")), qPrintable(m.result));
    }
    // At least one drift record must exist, or the drift checks in the loop above would pass
    // without running.
    QVERIFY(sawDrift);
    MeasurementSettings settings;
    settings.readout = Readout::Pressure;
    const Series wave = simbench::waveformOnBoardClock(capture);
    // Drift of the Pressure readout measured through the panel's path with a default range over
    // this 40 s run must give no values and text that begins with "not measurable: ".
    const auto drift73 = measure(MeasurementKind::Drift, settings, {wave, capture.readouts, capture.markersS}, {});
    const QString drift73Text = measurementText(drift73[0]).result;
    QVERIFY2(drift73Text.startsWith(QStringLiteral("not measurable: ")), qPrintable(drift73Text));
    QVERIFY(drift73[0].values.empty());
}

QTEST_GUILESS_MAIN(TestMeasurementLimits)
#include "test_measurement_limits.moc"
