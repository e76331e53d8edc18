#pragma once
// What the main window's readouts would have shown at one moment of a run
// kept in a history: each number readout's newest value at or before that
// moment, as the board sent it (so it is written out exactly as a live one
// is), and the newest complete Status and Error texts. A readout that had
// nothing yet by then has nothing here.

#include "telemetry/ReadingConsumer.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

class ReadingHistory;

struct ReadoutsAtTime {
    std::int64_t timeMs = 0;
    // Indexed by readoutIndex(); number readouts have a reading, texts a text.
    std::array<std::optional<Reading>, kReadoutCount> readings{};
    std::array<std::optional<QString>, kReadoutCount> texts{};
};

ReadoutsAtTime readoutsAt(const ReadingHistory& history, std::int64_t timeMs);
