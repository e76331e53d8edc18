#pragma once
// The board simulator's generator on a simulated bench, for the procedure
// runner: read every 40..120 ms as a PC reads a port, the runner's clock the
// simulated time, commands handled as the board would and markers set.

#include "board_sim/BoardGenerator.h"
#include "board_sim/CommandParser.h"
#include "procedure/ProcedureRunner.h"
#include "telemetry/Decoder.h"

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace procedure {

// The simulated board on the bench, read every 40..120 ms as a PC reads a
// port; the runner's clock is the simulated time.
class Bench final : public ProcedureLink {
public:
    explicit Bench(const boardsim::GasSettings& gas, int breathsPerMinute = 20)
        : board(settings(gas, breathsPerMinute))
    {
    }
    static boardsim::BoardSettings settings(const boardsim::GasSettings& gas, int bpm)
    {
        boardsim::BoardSettings s;
        s.gas = gas;
        s.breathsPerMinute = bpm;
        return s;
    }

    bool sendCommand(std::string_view text) override
    {
        if (portLost)
            return false;
        board.handle(boardsim::interpretCommand(text));
        sent.push_back(std::string(text));
        runner->commandSent(QByteArray(text.data(), static_cast<qsizetype>(text.size())), nowMs);
        return true;
    }
    void setMarker(const QString& text) override { runner->markerSet(text, nowMs); }

    // Runs until the runner ends or `untilMs`, ticking it after every read.
    void runUntil(std::int64_t untilMs)
    {
        if (!decoder)
            decoder = std::make_unique<Decoder>(*runner);
        std::uniform_int_distribution<int> readEveryMs(40, 120);
        boardsim::Bytes bytes;
        while (nowMs < untilMs && !runner->ended()) {
            nowMs += readEveryMs(random);
            bytes.clear();
            if (!portLost) {
                board.generateUntil(boardsim::SimTime(nowMs * 1000), bytes);
                decoder->feed(
                    QByteArrayView(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())),
                    nowMs);
            }
            if (!runner->started())
                runner->start();
            runner->tick();
        }
    }

    boardsim::BoardGenerator board;
    ProcedureRunner* runner = nullptr;
    std::unique_ptr<Decoder> decoder; // one for the whole run, as a port has
    std::int64_t nowMs = 0;
    bool portLost = false;
    std::vector<std::string> sent;
    std::mt19937 random{7};
};

} // namespace procedure
