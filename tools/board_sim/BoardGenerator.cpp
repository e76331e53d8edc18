/*
 * Simulates a board's output as a list of jobs, each holding the simulated time its next output
 * falls due. generateUntil repeatedly runs the earliest due job; run appends that job's encoded
 * bytes and returns the job's next time. Commands and readerJoined pull jobs forward by setting
 * their time to now_. Values come from the capnogram or, when gas settings are given, from the gas
 * sensor through the sensor error model, which tracks each breath's highest and lowest CO2. One
 * random engine serves the capnogram and all noise, so the output depends on the seed and on the
 * order of draws.
 */
#include "board_sim/BoardGenerator.h"

#include "protocol/WireFormat.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace boardsim {

namespace {

using namespace std::chrono_literals;

// A job scheduled at kNever is treated as having nothing to do; earliestJob returns null once
// every job is at kNever.
constexpr SimTime kNever = SimTime::max();
constexpr SimTime kReadoutInterval = 500ms;
// The numeric readouts take turns, spread over one readout interval, so the
// first of each arrives within half a second of the start.
constexpr SimTime kReadoutSpacing = 70ms;
// While calibrating, status goes out every second instead of every three, for four seconds from
// the command.
constexpr SimTime kStatusInterval = 3s;
constexpr SimTime kCalibrationStatusInterval = 1s;
constexpr SimTime kCalibrationDuration = 4s;
constexpr SimTime kErrorInterval = 2s;
constexpr SimTime kFirstError = 300ms;

// The gas a 5 % calibration expects on the sensor.
constexpr double kSpanGasPercent = 5.0;

constexpr const char* kStatusOk = "OK";
constexpr const char* kStatusZero = "ZERO";
constexpr const char* kStatusFivePercent = "CAL 5%";

// Rounds to the nearest tenth as an integer: 3.46 becomes lround(34.6), which is 35.
int tenths(double v)
{
    return static_cast<int>(std::lround(v * 10));
}

} // namespace

BoardGenerator::BoardGenerator(const BoardSettings& settings, ProblemReporter reportProblem)
    : random_(settings.seed)
    , capnogram_(random_, settings.breathsPerMinute)
    , reportProblem_(std::move(reportProblem))
    , errorText_(settings.errorText)
{
    if (settings.gas) {
        gas_ = std::make_unique<GasSensor>(*settings.gas, settings.breathsPerMinute);
        gasNoiseMmhg_ = settings.gas->noiseMmhg;
        sensorErrors_ = SensorErrors(settings.gas->errors);
    }
    // The seven readouts start at 10, 80, 150 and so on up to 430 ms. Status goes first at 5 ms,
    // and the error text starts at 300 ms only if one was given.
    jobs_.push_back({JobKind::Waveform, 0ms});
    const JobKind readouts[] = {JobKind::Etco2,    JobKind::Inco2,       JobKind::Respiration, JobKind::Fio2,
                                JobKind::Pressure, JobKind::Temperature, JobKind::Flowrate};
    SimTime offset = 10ms;
    for (const JobKind kind : readouts) {
        jobs_.push_back({kind, offset});
        offset += kReadoutSpacing;
    }
    jobs_.push_back({JobKind::Status, 5ms});
    jobs_.push_back({JobKind::Error, errorText_.empty() ? kNever : kFirstError});
}

BoardGenerator::Job* BoardGenerator::earliestJob()
{
    // On equal times min_element keeps the first job in the vector, so the vector's order breaks
    // ties, with the waveform ahead of the readouts.
    auto it = std::min_element(jobs_.begin(), jobs_.end(), [](const Job& a, const Job& b) { return a.next < b.next; });
    return it->next == kNever ? nullptr : &*it;
}

BoardGenerator::Job& BoardGenerator::job(JobKind kind)
{
    // The result is dereferenced without checking because the constructor pushes a job for every
    // JobKind.
    return *std::find_if(jobs_.begin(), jobs_.end(), [kind](const Job& j) { return j.kind == kind; });
}

SimTime BoardGenerator::nextDue() const
{
    SimTime earliest = kNever;
    for (const Job& j : jobs_)
        earliest = std::min(earliest, j.next);
    return earliest;
}

void BoardGenerator::generateUntil(SimTime t, Bytes& out)
{
    // Each job runs at its own scheduled time rather than at t, so a backlog is worked off in time
    // order and each job reschedules from where it was due.
    while (Job* due = earliestJob()) {
        if (due->next > t)
            break;
        due->next = run(due->kind, due->next, out);
    }
    // now_ only moves forward, even when generateUntil is called with an earlier t.
    now_ = std::max(now_, t);
}

void BoardGenerator::handle(const Command& command)
{
    switch (command.action) {
    case CommandAction::ZeroCalibration:
    case CommandAction::FivePercentCalibration:
        calibrationText_ = command.action == CommandAction::ZeroCalibration ? kStatusZero : kStatusFivePercent;
        if (gas_) {
            // As a board does: whatever gas is on the sensor is taken for zero, or for 5 %.
            if (command.action == CommandAction::ZeroCalibration)
                sensorErrors_.zero(gasRawMmhg(now_));
            else
                sensorErrors_.calibrateSpan(gasRawMmhg(now_), percentToMmhg(kSpanGasPercent));
        }
        calibrationUntil_ = now_ + kCalibrationDuration;
        // Pulling the status job to now_ makes the calibration text go out on the next
        // generateUntil. Status then follows at +1, +2 and +3 s, and at +4 s calibrationUntil_ is
        // reached, so that send shows OK.
        job(JobKind::Status).next = now_;
        break;
    case CommandAction::SetFlow:
        flowMlPerMin_ = command.amount;
        // The flow readout is rerun at once so the new flow is reported without waiting up to half
        // a second.
        job(JobKind::Flowrate).next = now_;
        break;
    case CommandAction::SetWaveformRate:
        // Rates of zero or below are ignored, which keeps the divisor in the waveform step
        // positive.
        if (command.amount > 0)
            samplesPerSecond_ = command.amount;
        break;
    case CommandAction::StartupT7:
    case CommandAction::N2oCompensation:
    case CommandAction::O2Compensation:
    // These commands are accepted but change nothing in the output.
    case CommandAction::Unrecognised: break;
    }
}

void BoardGenerator::readerJoined()
{
    encoder_.forgetDecoderState();
    job(JobKind::Status).next = now_;
    if (!errorText_.empty())
        job(JobKind::Error).next = now_;
}

SimTime BoardGenerator::run(JobKind kind, SimTime t, Bytes& out)
{
    switch (kind) {
    case JobKind::Waveform: {
        // The chart shows mmHg; the wire carries tenths of it.
        sendValue(wire::Waveform, tenths(gas_ ? gasSampleMmhg(t) : capnogram_.co2At(t)), out);
        // The step is 1'000'000 divided by the rate, in SimTime ticks, with integer division; at
        // the default 50 samples per second it is 20'000 ticks.
        return t + SimTime(1'000'000 / samplesPerSecond_);
    }
    case JobKind::Etco2:
        sendValue(wire::Etco2, tenths(gas_ ? gasReadouts(t).etco2Mmhg : capnogram_.shownValues(t).etco2Mmhg), out);
        return t + kReadoutInterval;
    case JobKind::Inco2:
        sendValue(wire::Inco2, tenths(gas_ ? gasReadouts(t).inco2Mmhg : capnogram_.shownValues(t).inco2Mmhg), out);
        return t + kReadoutInterval;
    case JobKind::Respiration:
        // With gas work, a sensor that is not breathing shows a rate of 0; otherwise the
        // configured rate is sent.
        sendValue(wire::Respiration, gas_ && !gas_->breathing(t) ? 0 : capnogram_.breathsPerMinute(), out);
        return t + kReadoutInterval;
    case JobKind::Fio2: {
        // FiO2 is drawn around 21 % and clamped to 20.6 to 21.4, which goes on the wire as 206 to
        // 214.
        std::normal_distribution<double> fio2(21.0, 0.12);
        sendValue(wire::Fio2, tenths(std::clamp(fio2(random_), 20.6, 21.4)), out);
        return t + kReadoutInterval;
    }
    case JobKind::Pressure:
        // Pressure follows a bounded random walk of up to 0.3 per readout and is sent in whole
        // mmHg, not tenths.
        wander(pressureMmhg_, 0.3, 758.0, 762.0);
        sendValue(wire::Pressure, static_cast<int>(std::lround(pressureMmhg_)), out);
        return t + kReadoutInterval;
    case JobKind::Temperature:
        wander(temperatureC_, 0.03, 34.7, 35.3);
        sendValue(wire::Temperature, tenths(temperatureC_), out);
        return t + kReadoutInterval;
    case JobKind::Flowrate: {
        std::uniform_int_distribution<int> noise(-1, 1);
        // The set flow is sent with a random offset of -1, 0 or +1, so 150 ml/min shows as 149 to
        // 151.
        sendValue(wire::Flowrate, flowMlPerMin_ + noise(random_), out);
        return t + kReadoutInterval;
    }
    case JobKind::Status: {
        const bool calibrating = t < calibrationUntil_;
        sendText(wire::Status, calibrating ? calibrationText_ : std::string(kStatusOk), out);
        if (calibrating)
            return std::min(t + kCalibrationStatusInterval, calibrationUntil_);
        return t + kStatusInterval;
    }
    case JobKind::Error: sendText(wire::Error, errorText_, out); return t + kErrorInterval;
    }
    // Only reached for a JobKind value outside the listed cases; kNever then retires that job.
    return kNever;
}

void BoardGenerator::sendValue(std::uint8_t channel, int value, Bytes& out)
{
    // Out-of-range values are clamped before encoding, so a negative reading such as -3 is sent as
    // 0.
    value = std::clamp(value, 0, wire::kMaxValue);
    const EncodeResult result = encoder_.encodeValue(channel, value, out);
    if (result != EncodeResult::Ok && reportProblem_)
        reportProblem_("cannot send value " + std::to_string(value) + " on channel " + std::to_string(channel)
                       + " from the decoder's current state; skipped");
}

void BoardGenerator::sendText(std::uint8_t channel, const std::string& codes, Bytes& out)
{
    if (encoder_.encodeText(channel, codes, out) != EncodeResult::Ok && reportProblem_)
        reportProblem_("cannot send text on channel " + std::to_string(channel) + "; skipped");
}

double BoardGenerator::percentToMmhg(double percent) const
{
    // As a board would: with the ambient pressure it reports.
    return percent / 100.0 * static_cast<double>(std::lround(pressureMmhg_));
}

double BoardGenerator::gasRawMmhg(SimTime t)
{
    // The sensor error model's reading, plus the sensor's drift at t.
    return sensorErrors_.raw(percentToMmhg(gas_->sensedPercent(t)), t) + gas_->driftMmhg(t);
}

double BoardGenerator::gasSampleMmhg(SimTime t)
{
    const double sensed = gasShownMmhg(t);
    if (gas_->breathing(t)) {
        const long long breath = gas_->breathIndex(t);
        // On a new breath, the finished breath's extremes become the shown values, but only if it
        // recorded a sample; -1 marks an empty record.
        if (breath != gasBreath_) {
            if (gasBreathSoFar_.etco2Mmhg >= 0)
                gasLastBreath_ = gasBreathSoFar_;
            gasBreathSoFar_ = {-1, -1};
            gasBreath_ = breath;
        }
        if (gasBreathSoFar_.etco2Mmhg < 0)
            gasBreathSoFar_ = {sensed, sensed};
        gasBreathSoFar_.etco2Mmhg = std::max(gasBreathSoFar_.etco2Mmhg, sensed);
        gasBreathSoFar_.inco2Mmhg = std::min(gasBreathSoFar_.inco2Mmhg, sensed);
    }
    // Noise is added only to the waveform sample, after the breath extremes are recorded, so the
    // readouts stay noise-free.
    if (gasNoiseMmhg_ <= 0)
        return sensed;
    std::normal_distribution<double> noise(0.0, gasNoiseMmhg_);
    return sensed + noise(random_);
}

BreathValues BoardGenerator::gasReadouts(SimTime t)
{
    // The readouts show the last whole breath's highest and lowest values; until one exists, or
    // when not breathing, both show the current level.
    if (gas_->breathing(t) && gasLastBreath_)
        return *gasLastBreath_;
    // A steady gas, or no whole breath yet: the level itself.
    const double level = gasShownMmhg(std::max(t, SimTime{0}));
    return {level, level};
}

void BoardGenerator::wander(double& value, double step, double low, double high)
{
    std::uniform_real_distribution<double> delta(-step, step);
    // Each step moves by a uniform amount within plus or minus step and is clamped into the
    // allowed range.
    value = std::clamp(value + delta(random_), low, high);
}

} // namespace boardsim
