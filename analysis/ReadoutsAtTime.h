#pragma once
// What the main window's readouts would have shown at one moment of a run
// kept in a history: each number readout's newest value at or before that
// moment, as the board sent it (so it is written out exactly as a live one
// is), and the newest complete Status and Error texts. A readout that had
// nothing yet by then has nothing here. A number whose newest value is older
// than kReadoutStaleAfterMs is marked stale: the board had stopped sending
// it (the trends break its line there too), and a window draws it greyed.

#include "telemetry/ReadingConsumer.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

class ReadingHistory;

inline constexpr std::int64_t kReadoutStaleAfterMs = 10'000;

struct ReadoutsAtTime {
    std::int64_t timeMs = 0;
    // Indexed by readoutIndex(); number readouts have a reading, texts a text.
    std::array<std::optional<Reading>, kReadoutCount> readings{};
    std::array<std::optional<QString>, kReadoutCount> texts{};
    std::array<bool, kReadoutCount> stale{};
};

ReadoutsAtTime readoutsAt(const ReadingHistory& history, std::int64_t timeMs);
