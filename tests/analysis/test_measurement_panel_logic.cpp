// What the Measurements panel computes, without the panel: accuracy judged
// at the tolerance's edges, respiration against a reference rate, settling
// from a marker, the settings remembered, and the records as a review saves
// them and reads them back.

#include "analysis/Measurements.h"

#include <QTemporaryDir>
#include <QTest>

using namespace analysis;

namespace {

// A flat waveform and etCO2 at `level`, pressure 760, for 20 s.
struct FlatRun {
    Series waveform;
    ReadoutSeries readouts;
    std::vector<double> markers;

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
    void recordsRoundTripThroughJson();
};

void TestMeasurementPanelLogic::accuracyAtTheToleranceEdges_data()
{
    QTest::addColumn<double>("reading");
    QTest::addColumn<double>("reference");
    QTest::addColumn<bool>("percent");
    QTest::addColumn<bool>("pass");

    // 38 mmHg: limit 2 + 1.9 = 3.9 mmHg.
    QTest::newRow("exactly at +limit") << 41.9 << 38.0 << false << true;
    QTest::newRow("just over +limit") << 41.95 << 38.0 << false << false;
    QTest::newRow("exactly at -limit") << 34.1 << 38.0 << false << true;
    QTest::newRow("just under -limit") << 34.05 << 38.0 << false << false;
    QTest::newRow("zero reference: A alone") << 2.0 << 0.0 << false << true;
    // 5 % of 760 mmHg is 38 mmHg.
    QTest::newRow("percent reference") << 38.0 << 5.0 << true << true;
    QTest::newRow("percent reference, off") << 43.0 << 5.0 << true << false;
}

void TestMeasurementPanelLogic::accuracyAtTheToleranceEdges()
{
    QFETCH(double, reading);
    QFETCH(double, reference);
    QFETCH(bool, percent);
    QFETCH(bool, pass);

    const FlatRun run(reading);
    MeasurementSettings settings;
    settings.reference = {reference, percent ? GasReference::Unit::Percent : GasReference::Unit::Mmhg};
    const auto records = measure(MeasurementKind::Accuracy, settings, run.input(), {});
    QCOMPARE(records.size(), std::size_t(1));
    QCOMPARE(records[0].pass, std::optional<bool>(pass));
    QVERIFY(records[0].tolerance.contains(QStringLiteral("2.00 mmHg + 5.00 %")));
    if (percent)
        QVERIFY2(records[0].reference.contains(QStringLiteral("38.00 mmHg")), qPrintable(records[0].reference));
}

void TestMeasurementPanelLogic::settlingFromAMarker()
{
    // etCO2 rises from 20 to 38 over 10 s from a marker at 5 s, then holds.
    FlatRun run(38);
    Series& etco2 = run.readouts[readoutIndex(Readout::Etco2)];
    etco2 = {};
    for (int i = 0; i < 120; ++i) {
        const double t = i;
        etco2.append(t, t < 5 ? 20 : t < 15 ? 20 + (t - 5) * 1.8 : 38);
    }
    run.markers = {5.0};
    MeasurementSettings settings;
    settings.settlingBand = 1.0;
    const auto records = measure(MeasurementKind::Settling, settings, run.input(), {});
    QCOMPARE(records.size(), std::size_t(1));
    // In the band from 37.0: at t = 14.44 s, the next sample 15 s, 10 s after the marker.
    QVERIFY2(records[0].result.startsWith(QStringLiteral("settled after 10.00 s")), qPrintable(records[0].result));
    QVERIFY(records[0].note.contains(QStringLiteral("by hand")));
}

void TestMeasurementPanelLogic::settingsAreRemembered()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.ini"));
    {
        QSettings fresh(path, QSettings::IniFormat);
        const MeasurementSettings defaults = loadMeasurementSettings(fresh);
        QCOMPARE(defaults.tolerance.mmhg, 2.0);
        QCOMPARE(defaults.tolerance.percentOfReference, 5.0);
        QCOMPARE(defaults.respirationToleranceBpm, 1.0);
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

void TestMeasurementPanelLogic::recordsRoundTripThroughJson()
{
    MeasurementRecord closed{QStringLiteral("Accuracy"),   {1.5, 9.25}, QStringLiteral("r"), QStringLiteral("38 mmHg"),
                             QStringLiteral("+-3.9 mmHg"), false,       QStringLiteral("n")};
    MeasurementRecord open{QStringLiteral("Drift of etco2"), {}, QStringLiteral("0.1"), {}, {}, std::nullopt, {}};
    const auto back = measurementsFromJson(measurementsToJson({closed, open}));
    QCOMPARE(back.size(), std::size_t(2));
    QCOMPARE(back[0].what, closed.what);
    QCOMPARE(back[0].range.from, 1.5);
    QCOMPARE(back[0].range.to, 9.25);
    QCOMPARE(back[0].result, closed.result);
    QCOMPARE(back[0].reference, closed.reference);
    QCOMPARE(back[0].tolerance, closed.tolerance);
    QCOMPARE(back[0].pass, std::optional<bool>(false));
    QCOMPARE(back[0].note, closed.note);
    QVERIFY(!std::isfinite(back[1].range.from) && !std::isfinite(back[1].range.to));
    QVERIFY(!back[1].pass);
    QCOMPARE(rangeText(back[1].range), QStringLiteral("whole run"));
    // Something else's entries in a review are passed over.
    QJsonArray mixed{QJsonObject{{QStringLiteral("marker"), 3}}, measurementToJson(closed)};
    QCOMPARE(measurementsFromJson(mixed).size(), std::size_t(1));
}

QTEST_GUILESS_MAIN(TestMeasurementPanelLogic)
#include "test_measurement_panel_logic.moc"
