// --analyze of a day's capture and the Measurements panel's recomputation of
// an hour, the way the program does them. A capture of the simulator's breath
// simulator (a step every second or two, with noise) is made in a temporary
// folder first (not timed); then, timed:
//   analyze   the capture read, decoded, analysed and printed as JSON
//             (analyzeCapture(), all of --analyze)
//   panel     one hour of the history taken as the analysis's input and
//             measured for steps, as the panel does on Measure
//   rates     --analyze of a capture in which the program switches the
//             waveform rate between 50 and 25 samples a second again and
//             again (--rate-commands of them), each switch a new stretch of
//             the sample clock
//   program   talvo_to_pc --analyze of the long capture as a process of its
//             own, as an operator runs it: its wall time and peak memory
//             (maximum resident set)
//
//   talvo_bench_analyze_capture [--hours H] [--runs N] [--rate-commands N]
//   talvo_bench_analyze_capture --only-rates      (the rates case alone)
//   talvo_bench_analyze_capture --only-program [--hours H | --capture F]
//                                 (the program case alone, e.g. a week's
//                                 peak memory: --hours 168)
//   talvo_bench_analyze_capture --write-rates F   (its capture, for --analyze)
//   talvo_bench_analyze_capture --hours H --write F   (the long capture)

#include "analysis/HistoryInput.h"
#include "analysis/Measurements.h"
#include "analysis/ReadingHistory.h"
#include "app/AnalysisCommands.h"
#include "bench/BenchReport.h"
#include "bench/ProgramRun.h"
#include "record/CaptureFile.h"
#include "record/CapturePlayback.h"
#include "record/CaptureReader.h"
#include "tests/app/GasCapture.h"

#include <QBuffer>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <random>

namespace {

// The breath simulator for `seconds`, read in bunches as a PC reads the
// port, with `commands` waveform rate commands spread evenly over it,
// switching between 25 and 50 samples a second.
QByteArray rateCommandCapture(double seconds, int commands, int readMinMs, int readMaxMs)
{
    boardsim::BoardSettings settings;
    settings.seed = 5;
    boardsim::GasSettings gas;
    std::string error;
    gas.schedule = *boardsim::parseGasSchedule("5", error);
    gas.riseMs = 150;
    gas.noiseMmhg = 0.3;
    gas.breathing = boardsim::BreathRatio{1, 2};
    settings.gas = gas;
    boardsim::BoardGenerator board(settings);

    QByteArray file;
    capture::Header header;
    header.startWallMs = 1'765'000'000'000;
    header.port = QStringLiteral("COM3");
    header.programVersion = QStringLiteral("bench");
    capture::appendHeader(file, header);
    std::mt19937 random(3);
    std::uniform_int_distribution<int> readEveryMs(readMinMs, readMaxMs);
    boardsim::Bytes bytes;
    std::uint32_t readMs = 0;
    const double every = seconds * 1000 / (commands + 1);
    int sent = 0;
    while (readMs < seconds * 1000) {
        readMs += static_cast<std::uint32_t>(readEveryMs(random));
        bytes.clear();
        board.generateUntil(boardsim::SimTime(std::int64_t(readMs) * 1000), bytes);
        for (std::size_t at = 0; at < bytes.size(); at += 200) {
            const std::size_t n = std::min<std::size_t>(200, bytes.size() - at);
            capture::appendRecord(file, capture::Direction::In, readMs,
                                  QByteArrayView(reinterpret_cast<const char*>(bytes.data() + at), qsizetype(n)));
        }
        if (sent < commands && readMs >= (sent + 1) * every) {
            const bool slow = sent % 2 == 0;
            boardsim::Command c;
            c.action = boardsim::CommandAction::SetWaveformRate;
            c.amount = slow ? 25 : 50;
            board.handle(c);
            capture::appendRecord(file, capture::Direction::Out, readMs, slow ? QByteArrayView("S1") : QByteArrayView("S0"));
            ++sent;
        }
    }
    return file;
}

// The median wall and CPU time of --analyze on `path`.
void timeAnalyze(const QString& path, int runs, const QString& name)
{
    std::vector<double> wall;
    std::vector<double> cpu;
    for (int i = 0; i < runs; ++i) {
        QString json;
        QString errors;
        QTextStream out(&json);
        QTextStream err(&errors);
        const double start = benchreport::wallSeconds();
        const double startCpu = benchreport::processCpuSeconds();
        if (analyzeCapture(path, out, err) != 0)
            std::fprintf(stderr, "%s", qPrintable(errors));
        wall.push_back(benchreport::wallSeconds() - start);
        cpu.push_back(benchreport::processCpuSeconds() - startCpu);
    }
    benchreport::result("analyze", name, benchreport::median(wall) * 1000, "ms");
    benchreport::result("analyze", name + " CPU", benchreport::median(cpu) * 1000, "ms");
}

// talvo_to_pc --analyze of `path`, a process of its own, `runs` times:
// the median wall time and the largest peak memory.
void runAnalyzeProgram(const QString& path, int runs, const QString& name)
{
    std::vector<double> wall;
    double peakMb = 0;
    for (int i = 0; i < runs; ++i) {
        const benchreport::ProgramRun r
            = benchreport::runProgram(QStringLiteral(TALVO_TO_PC_PATH), {QStringLiteral("--analyze"), path});
        if (r.status != 0)
            std::fprintf(stderr, "talvo_to_pc --analyze: status %d\n", r.status);
        wall.push_back(r.seconds);
        peakMb = std::max(peakMb, r.peakMb);
    }
    benchreport::result("analyze", name + " as a program", benchreport::median(wall) * 1000, "ms");
    benchreport::result("analyze", name + " as a program, peak memory", peakMb, "MB");
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({"hours", "Length of the capture in hours (default 24).", "H", "24"});
    parser.addOption({"runs", "Runs to take the median of (default 3).", "N", "3"});
    parser.addOption({"rate-commands", "Rate commands in the rates case (default 250).", "N", "250"});
    parser.addOption({"only-rates", "Only the rates case."});
    parser.addOption({"rates-hours", "Length of the rates case's capture in hours (default 1).", "H", "1"});
    parser.addOption({"read-min-ms", "The rates case's port reads: at least this far apart (default 40).", "MS", "40"});
    parser.addOption({"read-max-ms", "... and at most this far (default 120).", "MS", "120"});
    parser.addOption({"write-rates", "Write the rates case's capture to FILE and stop.", "FILE"});
    parser.addOption({"write", "Write the long capture to FILE and stop.", "FILE"});
    parser.addOption({"only-program", "Only the program case: talvo_to_pc --analyze of the long capture."});
    parser.addOption({"capture", "With --only-program: this capture instead of one made for --hours.", "FILE"});
    parser.process(app);
    const double hours = std::max(1.0, parser.value("hours").toDouble());
    const int runs = std::max(1, parser.value("runs").toInt());
    const int rateCommands = std::max(1, parser.value("rate-commands").toInt());

    if (parser.isSet("write"))
        return gascapture::write(parser.value("write"), gascapture::make(gascapture::breathSimulatorHours(hours))) ? 0 : 1;
    if (parser.isSet("only-program")) {
        if (parser.isSet("capture")) {
            runAnalyzeProgram(parser.value("capture"), runs, QStringLiteral("--analyze %1").arg(parser.value("capture")));
            return 0;
        }
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("long.cap"));
        const QByteArray bytes = gascapture::make(gascapture::breathSimulatorHours(hours));
        if (!gascapture::write(path, bytes))
            return 1;
        std::fprintf(stderr, "capture of %.0f h: %.1f MB\n", hours, bytes.size() / 1e6);
        runAnalyzeProgram(path, runs, QStringLiteral("--analyze %1 h capture").arg(hours));
        return 0;
    }
    {
        // An hour's capture with its rate commands.
        const QByteArray bytes = rateCommandCapture(parser.value("rates-hours").toDouble() * 3600, rateCommands,
                                                    parser.value("read-min-ms").toInt(), parser.value("read-max-ms").toInt());
        if (parser.isSet("write-rates"))
            return gascapture::write(parser.value("write-rates"), bytes) ? 0 : 1;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("rates.cap"));
        if (!gascapture::write(path, bytes))
            return 1;
        std::fprintf(stderr, "capture of an hour with %d rate commands: %.1f MB\n", rateCommands, bytes.size() / 1e6);
        timeAnalyze(path, runs, QStringLiteral("--analyze with %1 rate commands").arg(rateCommands));
        if (parser.isSet("only-rates"))
            return 0;
    }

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

    timeAnalyze(path, runs, QStringLiteral("--analyze %1 h capture").arg(hours));
    runAnalyzeProgram(path, runs, QStringLiteral("--analyze %1 h capture").arg(hours));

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
