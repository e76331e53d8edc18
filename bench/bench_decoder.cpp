// The decoder's byte step alone: bytes per second through Decoder::feed into
// a reading consumer that only looks at what it is given, for the mixed stream the board
// sends and for the most expensive stream there is.

#include "bench/BenchStreams.h"
#include "telemetry/Decoder.h"
#include "telemetry/ReadingConsumer.h"

#include <benchmark/benchmark.h>

namespace {

class LookingSink final : public ReadingConsumer {
public:
    void reading(const Reading& r) override { benchmark::DoNotOptimize(r.value); }
    void waveform(const WaveformSample& s) override { benchmark::DoNotOptimize(s.tenths); }
    void textChanged(Readout readout, const QString& text, std::int64_t) override
    {
        benchmark::DoNotOptimize(readout);
        benchmark::DoNotOptimize(text.size());
    }
};

constexpr qsizetype kStreamBytes = 1 << 20;

void decodeStream(benchmark::State& state, benchstreams::Mix mix, bool byteByByte)
{
    const QByteArray stream = benchstreams::make(mix, kStreamBytes);
    LookingSink sink;
    Decoder decoder(sink);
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
