// The whole receive path through the real main window, offscreen: bytes
// arrive on a fake port in small chunks with the event loop running between
// them, and everything that follows (decoding, readouts, chart drawing and
// repainting) is timed. Figures are medians of several runs.
//
// Usage: talvo_bench_receive [--runs N] [--mb MEGABYTES]

#include "bench/BenchReport.h"
#include "bench/BenchStreams.h"
#include "tests/support/ShownFakeBoard.h"

#include <QApplication>
#include <QCommandLineParser>

#include <vector>

namespace {

// What a 16-byte receive FIFO hands over at a time.
constexpr qsizetype kChunkBytes = 16;

struct RunFigures {
    double cpuSeconds = 0;
    double wallSeconds = 0;
    long long paints = 0;
};

RunFigures playOnce(ShownFakeBoard& bench, const QByteArray& stream)
{
    const long long paintsBefore = bench.paints();
    const double cpu0 = benchreport::processCpuSeconds();
    const double wall0 = benchreport::wallSeconds();
    bench.play(stream, kChunkBytes);
    RunFigures f;
    f.cpuSeconds = benchreport::processCpuSeconds() - cpu0;
    f.wallSeconds = benchreport::wallSeconds() - wall0;
    f.paints = bench.paints() - paintsBefore;
    return f;
}

void measure(ShownFakeBoard& bench, benchstreams::Mix mix, qsizetype bytes, int runs)
{
    const QByteArray stream = benchstreams::make(mix, bytes);
    playOnce(bench, stream.first(std::min<qsizetype>(stream.size(), 20000))); // warm up
    std::vector<double> usPerByte, bytesPerSecond, paintsPerMb;
    for (int r = 0; r < runs; ++r) {
        const RunFigures f = playOnce(bench, stream);
        const double n = static_cast<double>(stream.size());
        usPerByte.push_back(f.cpuSeconds * 1e6 / n);
        bytesPerSecond.push_back(n / f.wallSeconds);
        paintsPerMb.push_back(static_cast<double>(f.paints) * 1e6 / n);
    }
    const QString group = QStringLiteral("receive path");
    const QString name = QString::fromLatin1(benchstreams::mixName(mix));
    benchreport::result(group, name + QStringLiteral(": CPU per byte"), benchreport::median(usPerByte), "us/byte");
    benchreport::result(group, name + QStringLiteral(": throughput"), benchreport::median(bytesPerSecond), "bytes/s");
    benchreport::result(group, name + QStringLiteral(": paint events per MB"), benchreport::median(paintsPerMb),
                        "paints/MB");
}

} // namespace

int main(int argc, char* argv[])
{
    benchreport::preferOffscreen();
    QApplication app(argc, argv);
    QCommandLineParser options;
    options.addHelpOption();
    options.addOption({"runs", "Runs per stream (median reported).", "N", "5"});
    options.addOption({"mb", "Megabytes per run.", "MB", "1"});
    options.process(app);
    const int runs = std::max(1, options.value("runs").toInt());
    const auto bytes = static_cast<qsizetype>(std::max(0.01, options.value("mb").toDouble()) * 1e6);

    ShownFakeBoard bench;
    for (const auto mix : {benchstreams::Mix::Mixed, benchstreams::Mix::WaveformOnly, benchstreams::Mix::ReadoutsOnly})
        measure(bench, mix, bytes, runs);
    return 0;
}
