// --analyze of a day's capture and the Measurements panel's recomputation of
// an hour, the way the program does them. A capture of the simulator's breath
// simulator (a step every second or two, with noise) is made in a temporary
// folder first (not timed); then, timed:
//   analyze   the capture read, decoded, analysed and printed as JSON
//             (analyzeCapture(), all of --analyze)
//   panel     one hour of the history taken as the analysis's input and
//             measured for steps, as the panel does on Measure
//
//   talvo_bench_analyze_capture [--hours H] [--runs N]

#include "analysis/HistoryInput.h"
#include "analysis/Measurements.h"
#include "analysis/ReadingHistory.h"
#include "app/AnalysisCommands.h"
#include "bench/BenchReport.h"
#include "record/CaptureFile.h"
#include "record/CapturePlayback.h"
#include "record/CaptureReader.h"
#include "tests/app/GasCapture.h"

#include <QBuffer>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({"hours", "Length of the capture in hours (default 24).", "H", "24"});
    parser.addOption({"runs", "Runs to take the median of (default 3).", "N", "3"});
    parser.process(app);
    const double hours = std::max(1.0, parser.value("hours").toDouble());
    const int runs = std::max(1, parser.value("runs").toInt());

    const double made = benchreport::wallSeconds();
    const gascapture::Bench bench = gascapture::breathSimulatorHours(hours);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("day.cap"));
    {
        const QByteArray bytes = gascapture::make(bench);
        if (!gascapture::write(path, bytes))
            return 1;
        std::fprintf(stderr, "capture of %.0f h: %.1f MB, made in %.1f s\n", hours, bytes.size() / 1e6,
                     benchreport::wallSeconds() - made);
    }

    std::vector<double> analyze;
    std::vector<double> analyzeCpu;
    for (int i = 0; i < runs; ++i) {
        QString json;
        QString errors;
        QTextStream out(&json);
        QTextStream err(&errors);
        const double start = benchreport::wallSeconds();
        const double startCpu = benchreport::processCpuSeconds();
        if (analyzeCapture(path, out, err) != 0)
            std::fprintf(stderr, "%s", qPrintable(errors));
        analyze.push_back(benchreport::wallSeconds() - start);
        analyzeCpu.push_back(benchreport::processCpuSeconds() - startCpu);
    }
    const QString name = QStringLiteral("--analyze %1 h capture").arg(hours);
    benchreport::result("analyze", name, benchreport::median(analyze) * 1000, "ms");
    benchreport::result("analyze", name + " CPU", benchreport::median(analyzeCpu) * 1000, "ms");

    // The history the Trends window holds, filled from the capture (not timed).
    ReadingHistory history;
    {
        QFile in;
        openCaptureFile(in, path);
        CaptureReader reader(in);
        reader.readHeader();
        ChunkPipeline pipeline;
        pipeline.addReadingConsumer(history);
        capture::Record record;
        while (reader.next(record))
            playRecord(pipeline, record);
    }
    std::vector<double> panel;
    const std::int64_t middle = history.firstMs() + (history.lastMs() - history.firstMs()) / 2;
    for (int i = 0; i < runs; ++i) {
        const double start = benchreport::wallSeconds();
        analysis::RunInput input = analysis::runInputFromHistory(history, middle, middle + 3'600'000);
        const analysis::Series wave = analysis::waveformOnBoardClock(input, {}, nullptr);
        const auto records
            = analysis::measure(analysis::MeasurementKind::Steps, {}, {wave, input.readouts, input.markersS},
                                {double(middle) / 1000, double(middle) / 1000 + 3600});
        panel.push_back(benchreport::wallSeconds() - start);
        if (records.empty())
            std::fprintf(stderr, "nothing measured\n");
    }
    benchreport::result("analyze", QStringLiteral("panel steps on one hour"), benchreport::median(panel) * 1000, "ms");
    return 0;
}
