/*
 * Builds the benchmark byte streams one board millisecond at a time. appendMs decides which
 * waveform sample, readouts and status text fall due in a given millisecond and writes them
 * through the stream writer. make repeats that until the size is reached, and boardPaced turns
 * each millisecond that produced bytes into its own burst. atByteRate slices any finished stream
 * into evenly timed bursts, while the worst case skips the writer and is built byte by byte.
 */
#include "bench/BenchStreams.h"

#include "tests/support/StreamWriter.h"

#include "protocol/WireFormat.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <optional>
#include <string_view>

namespace benchstreams {

namespace {

constexpr int kWaveformHz = 50;
// 1000 / 50 = 20, so a waveform sample falls on every millisecond divisible by 20.
constexpr int kTickMs = 1000 / kWaveformHz;
constexpr int kReadoutPeriodMs = 500;
constexpr int kStatusPeriodMs = 2000;
constexpr std::string_view kStatusText = "Ready, no faults";

using Writer = StreamWriter;

// A breathing curve in tenths of mmHg, 0 .. about 400, four seconds a breath.
int capnogramTenths(int ms)
{
    // Only the position within a four-second breath matters. At ms 2000 the phase is 0.5, rise is
    // 0.625 and plateau is 358.8, giving 224. At ms 3000 it gives 369. At ms 3900 the phase is
    // 0.975, fall reaches 0 and the result is 0.
    const double phase = static_cast<double>(ms % 4000) / 4000.0;
    if (phase < 0.45)
        return 0;
    const double rise = std::min(1.0, (phase - 0.45) / 0.08);
    const double plateau = 360.0 + 40.0 * (phase - 0.53);
    const double fall = phase > 0.92 ? std::max(0.0, 1.0 - (phase - 0.92) / 0.05) : 1.0;
    return static_cast<int>(std::lround(rise * fall * plateau));
}

struct ReadoutSlot {
    std::uint8_t channel;
    int base;
    int swing;
};

// Etco2 stays above 12.8 mmHg: lower values on channel 0 have no header.
constexpr std::array<ReadoutSlot, 7> kReadouts = {{
    {wire::Etco2, 380, 6},
    {wire::Inco2, 2, 3},
    {wire::Respiration, 15, 1},
    {wire::Fio2, 210, 2},
    {wire::Pressure, 760, 2},
    {wire::Temperature, 350, 3},
    {wire::Flowrate, 100, 1},
}};

void appendMs(Mix mix, int ms, Writer& w)
{
    const bool waveform = mix == Mix::Mixed || mix == Mix::WaveformOnly;
    const bool readouts = mix == Mix::Mixed || mix == Mix::ReadoutsOnly;
    if (waveform && ms % kTickMs == 0)
        w.value(wire::Waveform, capnogramTenths(ms));
    if (!readouts)
        return;
    // The readouts are spread over the half second, 70 ms apart, between
    // waveform samples.
    for (std::size_t i = 0; i < kReadouts.size(); ++i) {
        // Offsets run 10, 80, …, 430. All are below 500 and none is a multiple of 20, so a readout
        // never shares a millisecond with a waveform sample.
        const int offset = 10 + 70 * static_cast<int>(i);
        if (ms % kReadoutPeriodMs == offset) {
            const ReadoutSlot& r = kReadouts[i];
            // Cycles through base - swing .. base + swing, one step per half second. For Etco2
            // (swing 6, 13 values), ms 10 gives 374 and ms 510 gives 375.
            const int step = (ms / kReadoutPeriodMs) % (2 * r.swing + 1) - r.swing;
            w.value(r.channel, r.base + step);
        }
    }
    // An offset of 5 keeps the status text off the waveform and readout milliseconds.
    if (ms % kStatusPeriodMs == 5)
        w.text(wire::Status, kStatusText);
}

QByteArray worstCase(qsizetype bytes)
{
    // inCO2 values 1..127 without a header in between: every byte makes a new
    // decimal text and replaces the readout.
    QByteArray out;
    // One extra byte is reserved for the header. Because the header goes in before the size check,
    // a request for 0 or 1 byte still returns just the header.
    out.reserve(bytes + 1);
    out.append(static_cast<char>(plainHeader(wire::Inco2)));
    for (qsizetype i = 0; out.size() < bytes; ++i)
        out.append(static_cast<char>(1 + i % 127));
    return out;
}

} // namespace

const char* mixName(Mix mix)
{
    switch (mix) {
    case Mix::Mixed: return "mixed";
    case Mix::WaveformOnly: return "waveform only";
    case Mix::ReadoutsOnly: return "readouts only";
    case Mix::WorstCase: return "worst case";
    }
    // Reached only for a value outside the four enumerators.
    return "?";
}

std::uint8_t plainHeader(std::uint8_t channel)
{
    // The result of makeHeader is dereferenced without a check, so the caller must pass a channel
    // it accepts with a high part of 0.
    return *wire::makeHeader(channel, 0);
}

QByteArray make(Mix mix, qsizetype bytes)
{
    if (mix == Mix::WorstCase)
        return worstCase(bytes);
    QByteArray out;
    // The size is checked only between milliseconds, so the last millisecond's events can run past
    // `bytes`; the extra 64 leaves room for that.
    out.reserve(bytes + 64);
    Writer w(out);
    for (int ms = 0; out.size() < bytes; ++ms)
        appendMs(mix, ms, w);
    return out;
}

std::vector<Burst> boardPaced(int seconds)
{
    std::vector<Burst> bursts;
    QByteArray out;
    Writer w(out);
    for (int ms = 0; ms < seconds * 1000; ++ms) {
        appendMs(Mix::Mixed, ms, w);
        // Milliseconds with nothing due leave out empty and add no burst. std::exchange hands over
        // the bytes and leaves out empty for the next millisecond.
        if (!out.isEmpty())
            bursts.push_back({ms / 1000.0, std::exchange(out, QByteArray())});
    }
    return bursts;
}

std::vector<Burst> atByteRate(const QByteArray& stream, double bytesPerSecond)
{
    // At 960 bytes/s a burst lasts 16/960 s and holds 16 bytes. At 100000 bytes/s the 1 ms floor
    // applies, giving 100-byte bursts. The last burst may be shorter.
    const double burstSeconds = std::max(0.001, 16.0 / bytesPerSecond);
    const auto burstBytes = std::max<qsizetype>(1, std::llround(bytesPerSecond * burstSeconds));
    std::vector<Burst> bursts;
    for (qsizetype at = 0, n = 0; at < stream.size(); at += burstBytes, ++n)
        bursts.push_back({static_cast<double>(n) * burstSeconds, stream.mid(at, burstBytes)});
    return bursts;
}

} // namespace benchstreams
