// What the Measurements panel computes, without the panel: accuracy judged
// at the tolerance's edges, respiration against a reference rate, settling
// from a marker, the settings remembered, the results as the record keeps
// them and reads them back, and their texts with the readout table's units.

#include "analysis/MeasurementText.h"
#include "analysis/Measurements.h"
#include "analysis/ResultConversion.h"

#include <QTemporaryDir>
#include <QTest>

using namespace analysis;

namespace {

// A flat waveform and etCO2 at `level`, pressure 760, for 20 s.
struct FlatRun {
    Series waveform;
    ReadoutSeries readouts;
    std::vector<double> markers;

    // The waveform gets 1000 samples 0.02 s apart (50 Hz, 0 to 19.98 s), and the readouts get one
    // sample a second. Every other readout stays empty, and the markers stay empty unless a test
    // sets them.
    explicit FlatRun(double level)
    {
        for (int i = 0; i < 1000; ++i)
            waveform.append(i * 0.02, level);
        for (int i = 0; i < 20; ++i) {
            readouts[readoutIndex(Readout::Etco2)].append(i, level);
            readouts[readoutIndex(Readout::Pressure)].append(i, 760);
        }
    }
    MeasurementInput input() const { return {waveform, readouts, markers}; }
};

} // namespace

class TestMeasurementPanelLogic : public QObject {
    Q_OBJECT

private slots:
    void accuracyAtTheToleranceEdges_data();
    void accuracyAtTheToleranceEdges();
    void settlingFromAMarker();
    void settingsAreRemembered();
    void resultsRoundTripThroughJson();
    void unitsComeFromTheReadoutTable_data();
    void unitsComeFromTheReadoutTable();
};

void TestMeasurementPanelLogic::accuracyAtTheToleranceEdges_data()
{
    QTest::addColumn<double>("reading");
    QTest::addColumn<double>("reference");
    QTest::addColumn<bool>("percent");
    QTest::addColumn<bool>("pass");

    // 38 mmHg: limit 2 + 1.9 = 3.9 mmHg.
    QTest::newRow("exactly at +limit") << 41.9 << 38.0 << false << true;
    // 41.95 − 38 = 3.95 mmHg, which is 0.05 over the 3.9 mmHg limit, so it must fail.
    QTest::newRow("just over +limit") << 41.95 << 38.0 << false << false;
    // 38 − 34.1 = 3.9 mmHg, exactly on the lower edge, so the edge itself counts as a pass on both
    // sides.
    QTest::newRow("exactly at -limit") << 34.1 << 38.0 << false << true;
    QTest::newRow("just under -limit") << 34.05 << 38.0 << false << false;
    // With a reference of 0, five percent of it is 0, so only the fixed 2 mmHg remains. A reading
    // of 2.0 sits exactly on that edge.
    QTest::newRow("zero reference: A alone") << 2.0 << 0.0 << false << true;
    // 5 % of 760 mmHg is 38 mmHg.
    QTest::newRow("percent reference") << 38.0 << 5.0 << true << true;
    // 43 − 38 = 5 mmHg against a limit of 2 + 1.9 = 3.9 mmHg, so it fails even though the
    // reference was given in percent.
    QTest::newRow("percent reference, off") << 43.0 << 5.0 << true << false;
}

void TestMeasurementPanelLogic::accuracyAtTheToleranceEdges()
{
    QFETCH(double, reading);
    QFETCH(double, reference);
    QFETCH(bool, percent);
    QFETCH(bool, pass);

    // The reading becomes the flat etCO2 level. The 760 mmHg pressure is what turns a percent
    // reference into mmHg.
    const FlatRun run(reading);
    MeasurementSettings settings;
    settings.reference = {reference, percent ? GasReference::Unit::Percent : GasReference::Unit::Mmhg};
    const auto records = measure(MeasurementKind::Accuracy, settings, run.input(), {});
    QCOMPARE(records.size(), std::size_t(1));
    // pass is an optional, so a record with no verdict fails this comparison just as a wrong
    // verdict does.
    QCOMPARE(records[0].pass, std::optional<bool>(pass));
    const MeasurementText text = measurementText(records[0]);
    QVERIFY2(text.tolerance.startsWith(QStringLiteral("fixed \u00B12.00 mmHg, of the reference \u00B15.00 %")),
             qPrintable(text.tolerance));
    if (percent)
        QVERIFY2(text.reference.contains(QStringLiteral("38.00 mmHg")), qPrintable(text.reference));
}

void TestMeasurementPanelLogic::settlingFromAMarker()
{
    // etCO2 rises from 20 to 38 over 10 s from a marker at 5 s, then holds.
    FlatRun run(38);
    Series& etco2 = run.readouts[readoutIndex(Readout::Etco2)];
    // The flat etCO2 from FlatRun is cleared and rebuilt at 1 Hz for 120 s. The waveform and
    // pressure are kept.
    etco2 = {};
    for (int i = 0; i < 120; ++i) {
        const double t = i;
        // The ramp climbs 1.8 mmHg per second: 20 at 5 s, 29 at 10 s, 38 at 15 s.
        etco2.append(t, t < 5 ? 20 : t < 15 ? 20 + (t - 5) * 1.8 : 38);
    }
    // The settling time is counted from this marker, so 15 s − 5 s gives the expected 10 s.
    run.markers = {5.0};
    MeasurementSettings settings;
    settings.settlingBand = 1.0;
    const auto records = measure(MeasurementKind::Settling, settings, run.input(), {});
    QCOMPARE(records.size(), std::size_t(1));
    // In the band from 37.0: at t = 14.44 s, the next sample 15 s, 10 s after the marker.
    const MeasurementText text = measurementText(records[0]);
    QVERIFY2(text.result.startsWith(QStringLiteral("settled after 10.00 s")), qPrintable(text.result));
    // A settling run from a marker must carry a note containing "by hand". Only that substring is
    // checked.
    QVERIFY(text.note.contains(QStringLiteral("by hand")));
    // The band is kept with the result, in the readout's unit.
    QCOMPARE(text.tolerance, QStringLiteral("band \u00B11.00 mmHg"));
    // settings.readout is left at its default here, and the record names etCO2.
    QCOMPARE(records[0].readout, std::optional<Readout>(Readout::Etco2));
}

void TestMeasurementPanelLogic::settingsAreRemembered()
{
    // The file does not exist yet, so the first load must give the defaults.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.ini"));
    {
        QSettings fresh(path, QSettings::IniFormat);
        const MeasurementSettings defaults = loadMeasurementSettings(fresh);
        QCOMPARE(defaults.tolerance.mmhg, 2.0);
        QCOMPARE(defaults.tolerance.percentOfReference, 5.0);
        QCOMPARE(defaults.respirationToleranceBpm, 1.0);
        // Starting from the defaults keeps every field not set below, such as
        // respirationToleranceBpm, at its default value.
        MeasurementSettings mine = defaults;
        mine.reference = {40.0, GasReference::Unit::Mmhg};
        mine.tolerance = {1.5, 3.0};
        mine.referenceBpm = 20;
        saveMeasurementSettings(fresh, mine);
    }
    QSettings again(path, QSettings::IniFormat);
    const MeasurementSettings back = loadMeasurementSettings(again);
    QCOMPARE(back.reference.value, 40.0);
    QVERIFY(back.reference.unit == GasReference::Unit::Mmhg);
    QCOMPARE(back.tolerance.mmhg, 1.5);
    QCOMPARE(back.tolerance.percentOfReference, 3.0);
    QCOMPARE(back.referenceBpm, 20.0);
}

void TestMeasurementPanelLogic::resultsRoundTripThroughJson()
{
    // Every kind of result the measurements make, and one kept as text.
    FlatRun run(38);
    // The settling measurement needs a marker to start from; 2 s lies inside the range passed
    // below.
    run.markers = {2.0};
    MeasurementSettings settings;
    settings.readout = Readout::Pressure;
    settings.settlingBand = 2.5;
    std::vector<MeasurementResult> results;
    for (const MeasurementKind kind : {MeasurementKind::Steps, MeasurementKind::Accuracy, MeasurementKind::Respiration,
                                       MeasurementKind::Settling, MeasurementKind::Drift}) {
        // Each kind adds however many records it gives for the range 1.5–9.25 s, possibly none.
        // The count is not checked, only that each record round-trips.
        for (const MeasurementResult& r : measure(kind, settings, run.input(), {1.5, 9.25}))
            results.push_back(r);
    }
    // The interval −0.1 to 0.5 per hour contains 0, which is what triggers the note checked below.
    DriftResult drift; // an interval that holds 0 adds a note
    drift.valid = true;
    drift.perHour = 0.2;
    drift.perHourLow = -0.1;
    drift.perHourHigh = 0.5;
    drift.r2 = 0.4;
    drift.spanS = 900;
    results.push_back(driftResult(drift, Readout::Temperature, nullptr, {}));
    QCOMPARE(measurementText(results.back()).note, QStringLiteral("no drift shown: the interval holds 0"));
    Step step;
    step.levelAfter = 38;
    step.size = 38;
    step.at90S = 0.085;
    step.markerS = -0.1;
    // Step number 3 with a positive size is expected to read "Step 3 (rise)". It is second to last
    // in the list because the written result is pushed after it.
    results.push_back(stepResult(step, 3));
    // A result that holds only texts. Its verdict comes from pass, so false is expected to read
    // "FAIL".
    MeasurementResult written;
    written.written = WrittenResult{QStringLiteral("Accuracy"), QStringLiteral("r"), QStringLiteral("38 mmHg"),
                                    QStringLiteral("+-3.9 mmHg"), QStringLiteral("n")};
    written.pass = false;
    results.push_back(written);

    // Every result must come back from JSON, compare equal with ==, and give the same texts. Any
    // failure message names the result's what text.
    for (const MeasurementResult& r : results) {
        const auto back = resultFromJson(resultToJson(r));
        QVERIFY2(back, qPrintable(measurementText(r).what));
        QVERIFY2(*back == r, qPrintable(measurementText(r).what));
        QCOMPARE(measurementText(*back), measurementText(r));
    }
    QCOMPARE(measurementText(results[results.size() - 2]).what, QStringLiteral("Step 3 (rise)"));
    QCOMPARE(measurementText(written).what, QStringLiteral("Accuracy"));
    QCOMPARE(measurementText(written).verdict, QStringLiteral("FAIL"));
    // range is never set on the written result, and an unset range reads "whole run".
    QCOMPARE(rangeText(written.range), QStringLiteral("whole run"));
    // What another program or a newer version wrote is not taken for a result.
    QVERIFY(!resultFromJson(QJsonObject{{QStringLiteral("marker"), 3}}));
    QVERIFY(!resultFromJson(QJsonObject{{QStringLiteral("kind"), QStringLiteral("loudness")}}));
}

void TestMeasurementPanelLogic::unitsComeFromTheReadoutTable_data()
{
    QTest::addColumn<int>("readout");
    QTest::addColumn<QString>("mean");
    QTest::addColumn<QString>("drift");
    QTest::newRow("temperature") << int(Readout::Temperature) << QStringLiteral("mean 25.00 \u00B0C")
                                 << QStringLiteral("drift 0.000 \u00B0C/h");
    QTest::newRow("pressure") << int(Readout::Pressure) << QStringLiteral("mean 25.00 mmHg")
                              << QStringLiteral("drift 0.000 mmHg/h");
    // The CSV writes flow without a unit; everything a person reads says ml/min.
    QTest::newRow("flow") << int(Readout::Flowrate) << QStringLiteral("mean 25.00 ml/min")
                          << QStringLiteral("drift 0.000 ml/min/h");
    QTest::newRow("respiration") << int(Readout::Respiration) << QStringLiteral("mean 25.00 bpm")
                                 << QStringLiteral("drift 0.000 bpm/h");
}

void TestMeasurementPanelLogic::unitsComeFromTheReadoutTable()
{
    QFETCH(int, readout);
    QFETCH(QString, mean);
    QFETCH(QString, drift);
    // Ten minutes and more: long enough for a drift.
    FlatRun run(38);
    // The chosen readout is replaced by a constant 25. For pressure this overwrites the 760 mmHg
    // from FlatRun.
    run.readouts[std::size_t(readout)] = {};
    // 0 to 700 inclusive gives 701 samples 1 s apart, which is 700 s, over ten minutes.
    for (int i = 0; i <= 700; ++i)
        run.readouts[std::size_t(readout)].append(i, 25);
    MeasurementSettings settings;
    settings.readout = Readout(readout);
    // A flat 25 must give exactly one drift result: mean 25.00 and drift 0.000 per hour, with the
    // readout's own unit in both.
    const auto results = measure(MeasurementKind::Drift, settings, run.input(), {});
    QCOMPARE(results.size(), std::size_t(1));
    const QString text = measurementText(results[0]).result;
    QVERIFY2(text.contains(mean), qPrintable(text));
    QVERIFY2(text.contains(drift), qPrintable(text));
}

QTEST_GUILESS_MAIN(TestMeasurementPanelLogic)
#include "test_measurement_panel_logic.moc"
