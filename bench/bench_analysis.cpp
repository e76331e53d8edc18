// The analysis of a long run at the board's rate, as --analyze and the
// measurements panel do it. The board's stream comes from the simulator's
// generator through the program's decoder (not timed); then, timed:
//   run     the whole automatic analysis of the run: sample clock, plateaus,
//           steps, respiration, every readout's drift; and its JSON
//   range   one hour's range of it analysed again, as the panel recomputes
// Two kinds of run: a patient's capnogram and a breath simulator's square
// wave with noise (a step every second or two, the most work for the steps).
//
//   talvo_bench_analysis [--hours H] [--runs N]

#include "analysis/ResultsJson.h"
#include "analysis/RunAnalysis.h"
#include "bench/BenchReport.h"
#include "tests/analysis/SimulatedBench.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QJsonDocument>

#include <cstdio>

namespace {

void measure(const QString& kind, const boardsim::BoardSettings& settings, double hours, int runs)
{
    const double prepared = benchreport::wallSeconds();
    const analysis::RunInput input = simbench::run(settings, hours * 3600);
    const analysis::RunInput& capture = input;
    std::fprintf(stderr, "%s: %zu waveform samples, %zu etCO2 values, made in %.1f s\n", qPrintable(kind),
                 input.waveformMmhg.size(), simbench::readout(capture, Readout::Etco2).size(),
                 benchreport::wallSeconds() - prepared);

    std::vector<double> whole;
    std::vector<double> wholeCpu;
    std::vector<double> json;
    std::vector<double> range;
    std::size_t steps = 0;
    for (int i = 0; i < runs; ++i) {
        const double start = benchreport::wallSeconds();
        const double startCpu = benchreport::processCpuSeconds();
        const analysis::RunResults results = analysis::analyseRun(input);
        const double analysed = benchreport::wallSeconds();
        wholeCpu.push_back(benchreport::processCpuSeconds() - startCpu);
        const QByteArray text = QJsonDocument(analysis::resultsToJson(results)).toJson();
        const double written = benchreport::wallSeconds();
        whole.push_back(analysed - start);
        json.push_back(written - analysed);
        steps = results.whole.steps.size();

        // One hour from the middle of the run, on the waveform as the panel holds it.
        const analysis::Series waveform = analysis::waveformOnBoardClock(input, {}, nullptr);
        const double middle = hours * 3600 / 2;
        const double from = benchreport::wallSeconds();
        const analysis::RangeResults hour
            = analysis::analyseRange(waveform, input.readouts, {}, {middle, middle + 3600});
        range.push_back(benchreport::wallSeconds() - from);
        if (hour.waveform.count == 0 || text.isEmpty())
            std::fprintf(stderr, "nothing analysed\n");
    }
    const QString name = kind + QStringLiteral(" %1 h").arg(hours);
    benchreport::result("analysis", name + " whole run", benchreport::median(whole) * 1000, "ms");
    // CPU time says the same on a machine busy with other work.
    benchreport::result("analysis", name + " whole run CPU", benchreport::median(wholeCpu) * 1000, "ms");
    benchreport::result("analysis", name + " JSON", benchreport::median(json) * 1000, "ms");
    benchreport::result("analysis", kind + " one hour range", benchreport::median(range) * 1000, "ms");
    benchreport::result("analysis", name + " steps found", static_cast<double>(steps), "steps");
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({"hours", "Length of the run in hours (default 24).", "H", "24"});
    parser.addOption({"runs", "Runs to take the median of (default 3).", "N", "3"});
    parser.process(app);
    const double hours = std::max(1.0, parser.value("hours").toDouble());
    const int runs = std::max(1, parser.value("runs").toInt());

    boardsim::BoardSettings patient;
    patient.breathsPerMinute = 15;
    measure(QStringLiteral("capnogram"), patient, hours, runs);

    boardsim::BoardSettings simulator;
    simulator.breathsPerMinute = 15;
    boardsim::GasSettings gas;
    gas.schedule = {{0, 5}};
    gas.riseMs = 150;
    gas.noiseMmhg = 0.3;
    gas.breathing = boardsim::BreathRatio{1, 2};
    simulator.gas = gas;
    measure(QStringLiteral("breath simulator"), simulator, hours, runs);
    return 0;
}
