// The decoder's byte step alone: bytes per second through Decoder::feed into
// a sink that only looks at what it is given, for the mixed stream the board
// sends and for the most expensive stream there is.

#include "bench/BenchStreams.h"
#include "telemetry/Decoder.h"
#include "telemetry/TelemetrySink.h"

#include <benchmark/benchmark.h>

namespace {

class LookingSink final : public TelemetrySink {
public:
    void showReadout(Readout readout, const QString& text) override
    {
        benchmark::DoNotOptimize(readout);
        benchmark::DoNotOptimize(text.size());
    }
    void plotSample(int value) override { benchmark::DoNotOptimize(value); }
};

constexpr qsizetype kStreamBytes = 1 << 20;

void decodeStream(benchmark::State& state, benchstreams::Mix mix, bool byteByByte)
{
    const QByteArray stream = benchstreams::make(mix, kStreamBytes);
    LookingSink sink;
    Decoder decoder(sink, QLocale::c());
    for (auto _ : state) {
        if (byteByByte) {
            for (const char c : stream)
                decoder.feed(static_cast<std::uint8_t>(c));
        } else {
            decoder.feed(QByteArrayView(stream));
        }
    }
    state.SetBytesProcessed(state.iterations() * stream.size());
}

} // namespace

BENCHMARK_CAPTURE(decodeStream, mixed, benchstreams::Mix::Mixed, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decodeStream, worst_case, benchstreams::Mix::WorstCase, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decodeStream, mixed_byte_by_byte, benchstreams::Mix::Mixed, true)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
