#pragma once
// Takes a board through a procedure, step by step: a state machine without
// widgets. It reads the run as a reading consumer (every waveform sample,
// readout, command and marker with its time), sends commands and sets
// markers through a ProcedureLink, and keeps time by an injected clock on
// the readings' clock. Call tick() a few times a second; the operator's
// choices (next, repeat, skip, abort) come in as calls.
//
// Each step ends passed, failed, could not be measured (with the reason),
// skipped (with the reason) or, for steps without a verdict, done. Every
// attempt is kept: a repeated step keeps the earlier ones. An aborted run
// keeps everything up to where it stopped.

#include "analysis/RunCollector.h"
#include "procedure/BoardIdentity.h"
#include "procedure/Procedure.h"
#include "procedure/ProcedureLink.h"
#include "procedure/StepResult.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace procedure {

// Told of the run's progress, for a window or a log.
class RunnerObserver {
public:
    virtual ~RunnerObserver() = default;
    virtual void stepStarted(int /*index*/) {}
    virtual void stepEnded(int /*index*/, const StepAttempt& /*attempt*/) {}
    virtual void runEnded(Overall /*overall*/) {}
};

struct RunnerOptions {
    // After a step that failed or could not be measured, wait for the
    // operator to go on, repeat or skip (a window); or go on at once.
    bool pauseAfterTrouble = false;
    // Ask the operator for the board's identity (a window); or take it as the file gives it.
    bool askIdentity = false;
    // A response step without a timer ends this long after the last switch;
    // a timed one ends with its span, or up to this long after its last
    // switch while the level after that switch has not held long enough
    // to measure (a slow sensor).
    double responseTailS = 10;
};

class ProcedureRunner final : public ReadingConsumer {
public:
    using Clock = std::function<std::int64_t()>; // milliseconds, the readings' clock

    ProcedureRunner(Procedure procedure, ProcedureLink& link, Clock clock, RunnerOptions options = {});

    void setObserver(RunnerObserver* observer) { observer_ = observer; }

    void start();
    // Timed waits, settling and the end of measuring spans.
    void tick();

    // The operator: goes on (confirms an instruction, accepts the identity,
    // marks a gas switch, accepts a result), repeats the current step (or
    // the one just ended), skips it, or stops the run.
    void next();
    void setIdentity(const BoardIdentity& identity) { identity_ = identity; }
    void repeat();
    void skip(const std::string& reason);
    void abort(const std::string& reason);
    // The port is gone: the step going on could not be measured; the run stops.
    void linkLost(const std::string& reason);

    const Procedure& procedure() const { return procedure_; }
    // The step going on (or waiting after trouble); -1 before the start,
    // the number of steps once the run has ended.
    int currentStep() const { return current_; }
    const std::vector<StepRecord>& records() const { return records_; }
    bool started() const { return current_ >= 0; }
    bool ended() const { return ended_; }
    // Waiting for the operator: to confirm, to mark a switch, or after trouble.
    bool waitingForOperator() const;
    bool waitingAfterTrouble() const { return waitingAfterTrouble_; }
    Overall overall() const;
    // Where and why the run stopped early; empty when it ran to the end.
    const std::string& stopReason() const { return stopReason_; }
    const BoardIdentity& identity() const { return identity_; }

    // For a wait or a span: seconds left, and the fraction done.
    std::optional<double> secondsLeft() const;
    std::optional<double> progress() const;
    // The watched level now, and whether it holds in a settle step's band.
    std::optional<double> liveLevelMmhg() const;
    bool settled() const { return settled_; }
    // Gas switches marked in a response step so far.
    int switchesMarked() const { return switchesMarked_; }

    const analysis::RunInput& run() const { return collector_.input(); }

    // ReadingConsumer
    void reading(const Reading& reading) override { collector_.reading(reading); }
    void waveform(const WaveformSample& sample) override { collector_.waveform(sample); }
    void textChanged(Readout, const QString&, std::int64_t) override {}
    void commandSent(const QByteArray& command, std::int64_t timeMs) override
    {
        collector_.commandSent(command, timeMs);
    }
    void markerSet(const QString& text, std::int64_t timeMs) override { collector_.markerSet(text, timeMs); }

private:
    std::int64_t now() const { return clock_(); }
    double elapsedS() const;
    StepAttempt& attempt();
    const Step& step() const { return procedure_.steps[static_cast<std::size_t>(current_)]; }

    void beginStep();
    void endStep(StepState state, std::string reason = {}, std::vector<Figure> figures = {});
    // Ends the step's attempt, and the run goes no further with it.
    void endStepWithoutAdvance(StepState state, const std::string& reason);
    void advance();
    void finishRun(const std::string& stopReason);
    void checkSettle();
    void markSwitch();
    void finishTimedResponse(const ResponseStep& response, double fromS, double toS);
    // The span a step measures over, if it has one.
    std::optional<double> spanS() const;

    Procedure procedure_;
    ProcedureLink& link_;
    Clock clock_;
    RunnerOptions options_;
    RunnerObserver* observer_ = nullptr;
    RunCollector collector_;

    std::vector<StepRecord> records_;
    int current_ = -1;
    bool ended_ = false;
    bool stepOpen_ = false; // the current step is running (not waiting after trouble)
    bool waitingAfterTrouble_ = false;
    std::string stopReason_;
    BoardIdentity identity_;

    std::int64_t stepStartMs_ = 0;
    std::int64_t lastSettleCheckMs_ = 0;
    bool settled_ = false;
    int switchesMarked_ = 0;
    std::optional<std::int64_t> lastSwitchMs_;
    std::optional<std::int64_t> responseLookedMs_; // a timed response step past its span last looked then
};

} // namespace procedure
