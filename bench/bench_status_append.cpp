// The cost of one more character of the Status text, through the decoder and
// the main window's readout, when 10, 10,000 and 200,000 characters have come
// since the Status header. The board clears the text only with its next
// Status header, so a long text must cost no more per character than a short
// one (the decoder keeps the first Decoder::kKeptTextChars and counts the
// rest).
//
// Each sample rebuilds the text to the wanted length (not timed) and then
// times single appended characters one by one; the clock's own cost is
// measured and taken off. Reported: the median and the mean of all samples.
//
// Usage: talvo_bench_status [--samples N]

#include "bench/BenchReport.h"
#include "bench/BenchStreams.h"
#include "protocol/WireFormat.h"
#include "telemetry/ChunkPipeline.h"
#include "tests/support/ShownFakeBoard.h"

#include <QApplication>
#include <QCommandLineParser>

#include <chrono>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double clockOverheadNs()
{
    std::vector<double> empty;
    for (int i = 0; i < 20000; ++i) {
        const auto t0 = Clock::now();
        const auto t1 = Clock::now();
        empty.push_back(std::chrono::duration<double, std::nano>(t1 - t0).count());
    }
    return benchreport::median(empty);
}

// Starts a fresh Status text and fills it to `length` characters.
void feedByte(ChunkPipeline& pipeline, std::uint8_t byte)
{
    pipeline.receive(QByteArrayView(reinterpret_cast<const char*>(&byte), 1), 0);
}

void fillStatus(ChunkPipeline& decoder, int length)
{
    feedByte(decoder, benchstreams::plainHeader(wire::Status));
    feedByte(decoder, std::uint8_t{' '}); // the filler: the text is now one space
    for (int i = 1; i < length; ++i)
        feedByte(decoder, static_cast<std::uint8_t>('a' + i % 26));
}

void measure(ChunkPipeline& decoder, int length, int samples, double overheadNs)
{
    // Few characters per refill for short texts so the length stays put;
    // more for long ones, whose refill is expensive.
    const int perFill = std::clamp(length / 1000, 1, 50);
    std::vector<double> ns;
    ns.reserve(static_cast<std::size_t>(samples));
    while (static_cast<int>(ns.size()) < samples) {
        fillStatus(decoder, length);
        QCoreApplication::processEvents();
        for (int i = 0; i < perFill; ++i) {
            const auto t0 = Clock::now();
            feedByte(decoder, std::uint8_t{'x'});
            const auto t1 = Clock::now();
            ns.push_back(std::max(0.0, std::chrono::duration<double, std::nano>(t1 - t0).count() - overheadNs));
        }
        QCoreApplication::processEvents();
    }
    const QString group = QStringLiteral("status append");
    const QString at = QStringLiteral("at %1 chars").arg(QLocale(QLocale::English).toString(length));
    benchreport::result(group, at + QStringLiteral(": median"), benchreport::median(ns), "ns/char");
    benchreport::result(group, at + QStringLiteral(": mean"), benchreport::mean(ns), "ns/char");
}

} // namespace

int main(int argc, char* argv[])
{
    benchreport::preferOffscreen();
    QApplication app(argc, argv);
    QCommandLineParser options;
    options.addHelpOption();
    options.addOption({"samples", "Timed characters per length.", "N", "2000"});
    options.process(app);
    const int samples = std::max(10, options.value("samples").toInt());

    ShownFakeBoard bench;
    const double overhead = clockOverheadNs();
    for (const int length : {10, 10000, 200000})
        measure(bench.session->pipeline(), length, samples, overhead);
    return 0;
}
