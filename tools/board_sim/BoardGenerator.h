#pragma once
// The board's behaviour over simulated time: the capnogram on the waveform
// channel at the current waveform rate, numeric readouts a couple of times a
// second, the status text now and then (a calibration text after a
// calibration command) and, when asked for one, an error text. Everything is
// encoded into the byte stream the program reads.

#include "board_sim/Capnogram.h"
#include "board_sim/CommandParser.h"
#include "board_sim/GasRun.h"
#include "board_sim/SimTime.h"
#include "board_sim/StreamEncoder.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace boardsim {

struct BoardSettings {
    int breathsPerMinute = 15;
    // Board character codes (see BoardText.h); empty for no error.
    std::string errorText;
    std::uint32_t seed = 1;
    // Gas work instead of the capnogram; see GasRun.h.
    std::optional<GasSettings> gas;
};

class BoardGenerator {
public:
    // Told about values the encoder could not send; the output skips them.
    using ProblemReporter = std::function<void(const std::string&)>;

    explicit BoardGenerator(const BoardSettings& settings, ProblemReporter reportProblem = {});
    BoardGenerator(const BoardGenerator&) = delete;
    BoardGenerator& operator=(const BoardGenerator&) = delete;

    // Appends every byte that falls due up to and including time t.
    void generateUntil(SimTime t, Bytes& out);

    // Everything before this time has been generated.
    SimTime now() const { return now_; }
    // When the next byte falls due.
    SimTime nextDue() const;

    // Applies a command from the program as of now().
    void handle(const Command& command);

    // Bytes were dropped: send headers afresh.
    void forgetDecoderState() { encoder_.forgetDecoderState(); }
    // Someone opened the line: besides sending headers afresh, show them the
    // texts now rather than at their next turn.
    void readerJoined();

private:
    enum class JobKind {
        Waveform,
        Etco2,
        Inco2,
        Respiration,
        Fio2,
        Pressure,
        Temperature,
        Flowrate,
        Status,
        Error,
    };
    struct Job {
        JobKind kind;
        SimTime next;
    };

    Job* earliestJob();
    Job& job(JobKind kind);
    SimTime run(JobKind kind, SimTime t, Bytes& out);
    void sendValue(std::uint8_t channel, int value, Bytes& out);
    void sendText(std::uint8_t channel, const std::string& codes, Bytes& out);
    void wander(double& value, double step, double low, double high);

    // Gas work: the waveform sample, and what the readouts show.
    double gasSampleMmhg(SimTime t);
    BreathValues gasReadouts(SimTime t);
    double percentToMmhg(double percent) const;
    // The sensor's uncalibrated reading at t, mmHg, and what the board shows.
    double gasRawMmhg(SimTime t);
    double gasShownMmhg(SimTime t) { return sensorErrors_.shown(gasRawMmhg(t)); }

    std::mt19937 random_;
    Capnogram capnogram_;
    StreamEncoder encoder_;
    ProblemReporter reportProblem_;
    std::vector<Job> jobs_;
    SimTime now_{0};

    std::string errorText_;
    int flowMlPerMin_ = 100;
    int samplesPerSecond_ = 50;
    std::string calibrationText_;
    SimTime calibrationUntil_{0};
    double temperatureC_ = 35.0;
    double pressureMmhg_ = 760.0;

    std::unique_ptr<GasSensor> gas_;
    double gasNoiseMmhg_ = 0;
    SensorErrors sensorErrors_;
    // With the breath simulator: the highest and lowest CO2 of the breath
    // going on and of the last whole one, which the readouts show.
    long long gasBreath_ = 0;
    BreathValues gasBreathSoFar_{-1, -1};
    std::optional<BreathValues> gasLastBreath_;
};

} // namespace boardsim
