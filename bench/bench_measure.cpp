// Measure on a long run, as the Trends window's Measurements panel makes it.
//
//   stages     a snapshot of the history taken (where the history is kept),
//              the range copied from it for the analysis, the waveform put
//              on the board's clock, then each kind of measurement over the
//              whole run, one after the other on this thread.
//   button     the panel's Measure (Steps over the whole run) as the button
//              starts it, with the event loop running: how long the window's
//              thread is held by the start, the longest the event loop went
//              without a turn until the results were listed (the window's
//              freeze), and the time to the results.
//
//   talvo_bench_measure [--hours 168]

#include "analysis/HistoryInput.h"
#include "analysis/Measurements.h"
#include "analysis/ReadingHistory.h"
#include "app/MeasurementsControl.h"
#include "bench/BenchReport.h"
#include "tests/support/SyntheticRun.h"
#include "ui/MeasurementsPanel.h"
#include "ui/TrendsWindow.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QEventLoop>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>

using namespace benchreport;

namespace {

void stages(const ReadingHistory& history, const QString& name)
{
    double t0 = wallSeconds();
    const ReadingHistory::Snapshot snapshot = history.snapshot();
    result(name, QStringLiteral("snapshot of the history (the window's thread)"), (wallSeconds() - t0) * 1000,
           QStringLiteral("ms"));
    t0 = wallSeconds();
    analysis::RunInput input = analysis::runInputFromHistory(snapshot, -(std::int64_t(1) << 60), std::int64_t(1) << 60);
    result(name, QStringLiteral("range copied from the snapshot"), (wallSeconds() - t0) * 1000, QStringLiteral("ms"));
    t0 = wallSeconds();
    const analysis::Series waveform = analysis::waveformOnBoardClock(input, {}, nullptr);
    result(name, QStringLiteral("waveform on the board's clock"), (wallSeconds() - t0) * 1000, QStringLiteral("ms"));
    for (const analysis::MeasurementKind kind : analysis::kMeasurementKinds) {
        t0 = wallSeconds();
        analysis::measure(kind, {}, {waveform, input.readouts, input.markersS}, {});
        result(name, analysis::measurementName(kind), (wallSeconds() - t0) * 1000, QStringLiteral("ms"));
    }
}

void button(const ReadingHistory& history, const QString& name)
{
    TrendsWindow window(history);
    MeasurementsPanel* panel = attachMeasurementsPanel(window, history, {[] { return ReportContent(); }, QString()});
    panel->setKind(analysis::MeasurementKind::Steps);

    // A timer on the event loop: the longest time between its turns is how
    // long the window could not answer.
    double lastTurn = wallSeconds();
    double longestGap = 0;
    QTimer turns;
    turns.setInterval(5);
    QObject::connect(&turns, &QTimer::timeout, [&] {
        const double now = wallSeconds();
        longestGap = std::max(longestGap, now - lastTurn);
        lastTurn = now;
    });
    QEventLoop loop;
    QObject::connect(panel, &MeasurementsPanel::measured, &loop, &QEventLoop::quit);
    turns.start();
    QTimer::singleShot(0, panel, [&] {
        const double t0 = wallSeconds();
        panel->startMeasure();
        result(name, QStringLiteral("Measure button: the window's thread held by the start"),
               (wallSeconds() - t0) * 1000, QStringLiteral("ms"));
    });
    const double t0 = wallSeconds();
    lastTurn = t0;
    loop.exec();
    result(name, QStringLiteral("Measure button: results listed after"), (wallSeconds() - t0) * 1000,
           QStringLiteral("ms"));
    result(name, QStringLiteral("Measure button: longest the event loop stood still"), longestGap * 1000,
           QStringLiteral("ms"));
}

} // namespace

int main(int argc, char* argv[])
{
    preferOffscreen();
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("hours"), QStringLiteral("length of the run"), QStringLiteral("H"), "168"});
    parser.process(app);
    const double hours = parser.value(QStringLiteral("hours")).toDouble();
    const QString name = QStringLiteral("Measure on %1 h of the board's data").arg(hours);

    ReadingHistory history;
    SyntheticRun::feed(history, 0, std::int64_t(hours * 3'600'000));
    stages(history, name);
    button(history, name);
    return 0;
}
