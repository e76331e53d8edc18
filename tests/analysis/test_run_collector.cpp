// The reading pipeline's events gathered into the analysis's input: units,
// seconds, the waveform rate from the commands sent, and the markers.

#include "analysis/RunCollector.h"

#include <QTest>

// A single test feeds one run of events and checks every field of the gathered input.
class TestRunCollector : public QObject {
    Q_OBJECT

private slots:
    void gathersARun();
};

void TestRunCollector::gathersARun()
{
    RunCollector c;
    // The two commands sent give the two rate entries checked below: 50 per second from the start,
    // then 25 from 1.5 s.
    c.commandSent("s0f1t7", 0);
    c.waveform({385, 20});
    c.waveform({0, 40});
    c.reading({Readout::Etco2, 385, 500});
    c.reading({Readout::Pressure, 760, 570});
    c.reading({Readout::Temperature, 351, 640});
    c.reading({Readout::Respiration, 15, 710});
    c.commandSent("ZS1", 1500);
    c.markerSet(QStringLiteral("gas on"), 2250);

    const analysis::RunInput& in = c.input();
    // Times in ms become seconds: 20 becomes 0.02.
    QCOMPARE(in.waveformArrivalS, (std::vector<double>{0.02, 0.04}));
    // Waveform and Etco2 values are in tenths of a mmHg, so 385 becomes 38.5. Temperature 351
    // becomes 35.1, while pressure and respiration pass through unchanged.
    QCOMPARE(in.waveformMmhg, (std::vector<double>{38.5, 0.0}));
    QCOMPARE(in.readouts[readoutIndex(Readout::Etco2)].v, std::vector<double>{38.5});
    QCOMPARE(in.readouts[readoutIndex(Readout::Etco2)].t, std::vector<double>{0.5});
    QCOMPARE(in.readouts[readoutIndex(Readout::Pressure)].v, std::vector<double>{760});
    QCOMPARE(in.readouts[readoutIndex(Readout::Temperature)].v, std::vector<double>{35.1});
    QCOMPARE(in.readouts[readoutIndex(Readout::Respiration)].v, std::vector<double>{15});
    QCOMPARE(in.rates.size(), std::size_t(2));
    QCOMPARE(in.rates[0].samplesPerSecond, 50);
    QCOMPARE(in.rates[1].samplesPerSecond, 25);
    QCOMPARE(in.rates[1].fromS, 1.5);
    QCOMPARE(in.markersS, std::vector<double>{2.25});
}

QTEST_GUILESS_MAIN(TestRunCollector)
#include "test_run_collector.moc"
