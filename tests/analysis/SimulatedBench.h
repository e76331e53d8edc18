#pragma once
// The board simulator's generator run in-process on the gas bench, its bytes
// read back as a PC would (in bunches, at jittered moments) and decoded with
// the program's Decoder into the reading pipeline, gathered as the analysis's
// input: waveform samples with their arrival times and the numeric readouts.

#include "analysis/RunAnalysis.h"
#include "analysis/RunCollector.h"
#include "board_sim/BoardGenerator.h"
#include "telemetry/Decoder.h"

#include <optional>
#include <random>

namespace simbench {

inline const analysis::Series& readout(const analysis::RunInput& input, Readout r)
{
    return input.readouts[readoutIndex(r)];
}

// A time the port is lost: what the board sends meanwhile never arrives,
// and when the port is back the program reads on with a fresh decoder.
struct LostPort {
    double fromS = 0;
    double seconds = 0;
    bool covers(double t) const { return t >= fromS && t < fromS + seconds; }
};

// Runs the board for `seconds`, read every 40..120 ms; `rate` 25 sends the
// board the command for 25 samples a second first.
inline analysis::RunInput run(const boardsim::BoardSettings& settings, double seconds, int rate = 50,
                              std::uint32_t seed = 1, std::optional<LostPort> lost = {})
{
    using boardsim::SimTime;
    RunCollector collector;
    Decoder decoder(collector);
    boardsim::BoardGenerator board(settings);
    if (rate == 25) {
        boardsim::Command c;
        c.action = boardsim::CommandAction::SetWaveformRate;
        c.amount = 25;
        board.handle(c);
        collector.commandSent("S1", 0);
    }
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> readEveryMs(40, 120);
    boardsim::Bytes bytes;
    std::int64_t readMs = 0;
    bool wasLost = false;
    while (static_cast<double>(readMs) < seconds * 1000) {
        readMs += readEveryMs(random);
        bytes.clear();
        board.generateUntil(SimTime(readMs * 1000), bytes);
        if (lost && lost->covers(static_cast<double>(readMs) / 1000)) {
            wasLost = true;
            continue;
        }
        if (wasLost) {
            // Reopened: nothing half-read is left, and the board's next
            // header starts afresh.
            wasLost = false;
            decoder.reset();
            board.readerJoined();
            continue;
        }
        decoder.feed(QByteArrayView(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())),
                     readMs);
    }
    return collector.take();
}

// The waveform on the board's sample clock, as the analysis wants it.
inline analysis::Series waveformOnBoardClock(const analysis::RunInput& input, int rate = 50)
{
    analysis::ClockOptions options;
    options.initialSamplesPerSecond = rate;
    return analysis::waveformOnBoardClock(input, options, nullptr);
}

} // namespace simbench
