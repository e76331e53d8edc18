// Measure on a long run, as the Trends window's Measurements panel makes it:
// the history's range copied for the analysis, the waveform put on the
// board's clock, then each kind of measurement over the whole run. The copy
// runs where the history lives (the window's thread); the rest is the work
// that runs beside the event loop.
//
//   talvo_bench_measure [--hours 168]

#include "analysis/HistoryInput.h"
#include "analysis/Measurements.h"
#include "analysis/ReadingHistory.h"
#include "bench/BenchReport.h"
#include "tests/support/SyntheticRun.h"

#include <QCommandLineParser>
#include <QCoreApplication>

using namespace benchreport;

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("hours"), QStringLiteral("length of the run"), QStringLiteral("H"), "168"});
    parser.process(app);
    const double hours = parser.value(QStringLiteral("hours")).toDouble();
    const QString name = QStringLiteral("Measure on %1 h of the board's data").arg(hours);

    ReadingHistory history;
    SyntheticRun::feed(history, 0, std::int64_t(hours * 3'600'000));

    double t0 = wallSeconds();
    analysis::RunInput input = analysis::runInputFromHistory(history, -(std::int64_t(1) << 60), std::int64_t(1) << 60);
    result(name, QStringLiteral("range copied from the history"), (wallSeconds() - t0) * 1000, QStringLiteral("ms"));
    t0 = wallSeconds();
    const analysis::Series waveform = analysis::waveformOnBoardClock(input, {}, nullptr);
    result(name, QStringLiteral("waveform on the board's clock"), (wallSeconds() - t0) * 1000, QStringLiteral("ms"));
    for (const analysis::MeasurementKind kind :
         {analysis::MeasurementKind::Steps, analysis::MeasurementKind::Accuracy, analysis::MeasurementKind::Respiration,
          analysis::MeasurementKind::Settling, analysis::MeasurementKind::Drift}) {
        t0 = wallSeconds();
        analysis::measure(kind, {}, {waveform, input.readouts, input.markersS}, {});
        result(name, analysis::measurementName(kind), (wallSeconds() - t0) * 1000, QStringLiteral("ms"));
    }
    return 0;
}
