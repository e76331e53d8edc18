/*
 * Runs a Procedure's steps in order against a ProcedureLink, keeping one StepRecord per step and
 * one StepAttempt per try. start() opens the first step; the host then calls tick() often to end
 * timed and measured steps, and next(), repeat(), skip(), abort() and linkLost() for the operator
 * and the port. A step ends through endStep, which moves on unless a failed or unmeasurable step
 * should wait for the operator, or through endStepWithoutAdvance when the run is finishing.
 * Per-step fields (start time, settle checks, switch count, response looks) are reset in
 * beginStep. The overall verdict exists only once the run has ended.
 */
#include "procedure/ProcedureRunner.h"

#include "analysis/SeriesMath.h"
#include "procedure/StepEvaluation.h"
#include "protocol/ReadoutTable.h"

#include <algorithm>
#include <sstream>

namespace procedure {

namespace {

// A settle step looks at its band no more often than this.
constexpr std::int64_t kSettleCheckMs = 200;
// A timed response step past its span looks at the waveform again this often.
constexpr std::int64_t kResponseLookAgainMs = 250;

// Default stream formatting, so 0.5 prints "0.5" and 600 prints "600" in failure reasons.
std::string number(double v)
{
    std::ostringstream out;
    out << v;
    return out.str();
}

} // namespace

std::string stateText(StepState state)
{
    switch (state) {
    case StepState::Pending: return "pending";
    case StepState::Running: return "running";
    case StepState::Done: return "done";
    case StepState::Passed: return "passed";
    case StepState::Failed: return "failed";
    case StepState::NotMeasurable: return "could not be measured";
    case StepState::Skipped: return "skipped";
    }
    return {};
}

// Skipped and NotMeasurable count as final as well as Done, Passed and Failed.
bool isFinal(StepState state)
{
    return state != StepState::Pending && state != StepState::Running;
}

std::string overallText(Overall overall)
{
    switch (overall) {
    case Overall::Running: return "running";
    case Overall::Passed: return "passed";
    case Overall::Failed: return "failed";
    case Overall::Incomplete: return "incomplete";
    }
    return {};
}

// One StepRecord per step, sized from procedure_ rather than the moved-from parameter.
ProcedureRunner::ProcedureRunner(Procedure procedure, ProcedureLink& link, Clock clock, RunnerOptions options)
    : procedure_(std::move(procedure))
    , link_(link)
    , clock_(std::move(clock))
    , options_(options)
    , records_(procedure_.steps.size())
{
}

double ProcedureRunner::elapsedS() const
{
    return static_cast<double>(now() - stepStartMs_) / 1000.0;
}

// Only valid once beginStep or skip has pushed an attempt for current_.
StepAttempt& ProcedureRunner::attempt()
{
    return records_[static_cast<std::size_t>(current_)].attempts.back();
}

// A second call after the run has started does nothing.
void ProcedureRunner::start()
{
    if (started())
        return;
    current_ = 0;
    beginStep();
}

void ProcedureRunner::beginStep()
{
    // Past the last step, the run ends with an empty stop reason, which overall() needs in order
    // to give Passed.
    if (current_ >= static_cast<int>(procedure_.steps.size())) {
        finishRun({});
        return;
    }
    stepStartMs_ = now();
    lastSettleCheckMs_ = stepStartMs_;
    settled_ = false;
    switchesMarked_ = 0;
    lastSwitchMs_.reset();
    responseLookedMs_.reset();
    stepOpen_ = true;
    StepRecord& record = records_[static_cast<std::size_t>(current_)];
    record.state = StepState::Running;
    // Every call appends an attempt, so a repeated step keeps its earlier attempts on record.
    record.attempts.push_back({StepState::Running, {}, {}, stepStartMs_, stepStartMs_});
    if (observer_)
        observer_->stepStarted(current_);

    const Step& s = step();
    // Identity and command steps may end at once, and that chains through advance() into the next
    // steps within this same call. A failed send ends as NotMeasurable, which can pause the run.
    // Other kinds stay open for tick() or next().
    if (const auto* identity = std::get_if<IdentityStep>(&s.detail)) {
        identity_ = identity->given;
        if (!options_.askIdentity)
            endStep(StepState::Done);
    } else if (const auto* command = std::get_if<CommandStep>(&s.detail)) {
        if (link_.sendCommand(command->text))
            endStep(StepState::Done);
        else
            endStep(StepState::NotMeasurable, "the command could not be sent: no port is open");
    }
}

void ProcedureRunner::endStep(StepState state, std::string reason, std::vector<Figure> figures)
{
    StepAttempt& a = attempt();
    a.state = state;
    a.reason = std::move(reason);
    a.figures = std::move(figures);
    a.endMs = now();
    records_[static_cast<std::size_t>(current_)].state = state;
    stepOpen_ = false;
    if (observer_)
        observer_->stepEnded(current_, a);
    const bool trouble = state == StepState::Failed || state == StepState::NotMeasurable;
    // With pauseAfterTrouble, the run stays on this step until next() moves on or repeat() tries
    // it again.
    if (trouble && options_.pauseAfterTrouble) {
        waitingAfterTrouble_ = true;
        return;
    }
    advance();
}

void ProcedureRunner::advance()
{
    waitingAfterTrouble_ = false;
    ++current_;
    beginStep();
}

void ProcedureRunner::finishRun(const std::string& stopReason)
{
    // current_ is parked past the last step. Every public method checks ended_ or stepOpen_ before
    // calling step(), so this index is never used to look up a step.
    ended_ = true;
    stepOpen_ = false;
    waitingAfterTrouble_ = false;
    stopReason_ = stopReason;
    current_ = static_cast<int>(procedure_.steps.size());
    if (observer_)
        observer_->runEnded(overall());
}

void ProcedureRunner::tick()
{
    // fromS and toS are clock seconds from the attempt's start to now, the window each evaluation
    // reads.
    if (!started() || ended_ || !stepOpen_)
        return;
    const double elapsed = elapsedS();
    const double fromS = static_cast<double>(stepStartMs_) / 1000.0;
    const double toS = static_cast<double>(now()) / 1000.0;
    const auto finishWith = [this](Evaluation e) { endStep(e.state, std::move(e.reason), std::move(e.figures)); };

    const StepDetail& detail = step().detail;
    if (const auto* instruct = std::get_if<InstructStep>(&detail)) {
        // An instruct step without a wait is ended only by next().
        if (instruct->waitS && elapsed >= *instruct->waitS)
            endStep(StepState::Done);
    } else if (std::holds_alternative<SettleStep>(detail)) {
        checkSettle();
    } else if (const auto* accuracy = std::get_if<AccuracyStep>(&detail)) {
        if (elapsed >= accuracy->spanS)
            finishWith(evaluateAccuracy(*accuracy, run(), fromS, toS));
    } else if (const auto* respiration = std::get_if<RespirationStep>(&detail)) {
        if (elapsed >= respiration->spanS)
            finishWith(evaluateRespiration(*respiration, run(), fromS, toS));
    } else if (const auto* drift = std::get_if<DriftStep>(&detail)) {
        if (elapsed >= drift->spanS)
            finishWith(evaluateDrift(*drift, run(), fromS, toS));
    } else if (const auto* response = std::get_if<ResponseStep>(&detail)) {
        // Switch k (counting from 1) is marked at (k − 0.5) × interval; with 3 switches every 10
        // s, marks fall at 5, 15 and 25 s and the span ends at 30 s. The loop catches up if ticks
        // are sparse, marking several switches in one tick.
        if (response->intervalS) {
            // The timer switches the gas in the middle of each interval.
            while (switchesMarked_ < response->switches && elapsed >= (switchesMarked_ + 0.5) * *response->intervalS)
                markSwitch();
            if (elapsed >= response->switches * *response->intervalS)
                finishTimedResponse(*response, fromS, toS);
        } else if (switchesMarked_ >= response->switches && lastSwitchMs_
                   && static_cast<double>(now() - *lastSwitchMs_) / 1000.0 >= options_.responseTailS) {
            finishWith(evaluateResponse(*response, run(), fromS, toS));
        }
    }
}

void ProcedureRunner::checkSettle()
{
    const auto& settle = std::get<SettleStep>(step().detail);
    const std::int64_t t = now();
    const double elapsed = elapsedS();
    // Looks at most every 200 ms, but every tick once longestS has passed, so the timeout is not
    // held back.
    if (t - lastSettleCheckMs_ < kSettleCheckMs && elapsed < settle.longestS)
        return;
    lastSettleCheckMs_ = t;
    const double toS = static_cast<double>(t) / 1000.0;
    const double fromS = static_cast<double>(stepStartMs_) / 1000.0;

    settled_ = false;
    if (elapsed >= settle.holdS) {
        const analysis::Series window = watchedSeries(settle.readout, run(), toS - settle.holdS, toS);
        const analysis::Moments m = analysis::momentsOf(window.v);
        // Readings over the whole hold, all within the band around their mean.
        const bool covered = m.count >= 2 && window.t.front() - (toS - settle.holdS) < settle.holdS / 4;
        settled_ = covered && m.max - m.mean <= settle.bandMmhg && m.mean - m.min <= settle.bandMmhg;
    }
    if (settled_) {
        Evaluation e = evaluateSettled(settle, run(), fromS, toS);
        endStep(e.state, std::move(e.reason), std::move(e.figures));
        return;
    }
    if (elapsed >= settle.longestS) {
        // At the timeout, no readings at all means the step could not be measured; otherwise it
        // failed, with the settling time judged against longestS.
        if (watchedSeries(settle.readout, run(), fromS, toS).empty()) {
            endStep(StepState::NotMeasurable, "no readings of " + settle.readout + " arrived");
            return;
        }
        endStep(StepState::Failed, "did not hold within ±" + number(settle.bandMmhg) + " mmHg for "
                                       + number(settle.holdS) + " s within " + number(settle.longestS) + " s",
                {{"settling time", elapsed, "s", settle.longestS, false}});
    }
}

void ProcedureRunner::finishTimedResponse(const ResponseStep& response, double fromS, double toS)
{
    // A slow sensor may not have reached the level after the last switch
    // when the timer's span ends, and a step is measured between two levels
    // that hold. So the step goes on, looking again now and then, until the
    // waveform after the last switch holds long enough to measure, and at
    // the most as long after the last switch as a step switched by hand.
    const std::int64_t t = now();
    // Looks at most every 250 ms; the first look happens at once.
    if (responseLookedMs_ && t - *responseLookedMs_ < kResponseLookAgainMs)
        return;
    responseLookedMs_ = t;
    Evaluation e = evaluateResponse(response, run(), fromS, toS);
    const double sinceLastSwitchS = lastSwitchMs_ ? static_cast<double>(t - *lastSwitchMs_) / 1000.0 : 0.0;
    // An unmeasurable result is only accepted once responseTailS has passed since the last switch;
    // any other result, or a step with no switch marked, ends the step at once.
    if (e.state == StepState::NotMeasurable && lastSwitchMs_ && sinceLastSwitchS < options_.responseTailS)
        return;
    endStep(e.state, std::move(e.reason), std::move(e.figures));
}

void ProcedureRunner::markSwitch()
{
    const auto& response = std::get<ResponseStep>(step().detail);
    ++switchesMarked_;
    lastSwitchMs_ = now();
    // The marker counts switches from 1, e.g. "gas switch 2 of 3".
    link_.setMarker(QStringLiteral("gas switch %1 of %2").arg(switchesMarked_).arg(response.switches));
}

void ProcedureRunner::next()
{
    if (ended_ || !started())
        return;
    // During a pause after trouble, next() accepts the result and moves on.
    if (waitingAfterTrouble_) {
        advance();
        return;
    }
    if (!stepOpen_)
        return;
    // next() only confirms an identity, ends an instruct step without a wait, or marks a hand
    // switch; it cannot hurry timed or measured steps.
    const StepDetail& detail = step().detail;
    if (std::holds_alternative<IdentityStep>(detail)) {
        endStep(StepState::Done);
    } else if (const auto* instruct = std::get_if<InstructStep>(&detail)) {
        if (!instruct->waitS)
            endStep(StepState::Done);
    } else if (const auto* response = std::get_if<ResponseStep>(&detail)) {
        if (!response->intervalS && switchesMarked_ < response->switches)
            markSwitch();
    }
}

void ProcedureRunner::repeat()
{
    if (ended_ || !started())
        return;
    // The open attempt is closed as NotMeasurable, but the record's state is not set, because
    // beginStep sets it to Running right after. A step paused after trouble gets a new attempt at
    // the same index.
    if (stepOpen_) {
        StepAttempt& a = attempt();
        a.state = StepState::NotMeasurable;
        a.reason = "repeated by the operator before it ended";
        a.endMs = now();
        if (observer_)
            observer_->stepEnded(current_, a);
    }
    waitingAfterTrouble_ = false;
    beginStep();
}

void ProcedureRunner::skip(const std::string& reason)
{
    if (ended_ || !started())
        return;
    const std::string why = reason.empty() ? "skipped by the operator" : reason;
    // For a step already ended, e.g. one paused after trouble, a fresh attempt is added, so the
    // earlier result stays on record and the skip has its own.
    if (!stepOpen_)
        records_[static_cast<std::size_t>(current_)].attempts.push_back({StepState::Running, {}, {}, now(), now()});
    StepAttempt& a = attempt();
    a.state = StepState::Skipped;
    a.reason = why;
    a.figures.clear();
    a.endMs = now();
    records_[static_cast<std::size_t>(current_)].state = StepState::Skipped;
    stepOpen_ = false;
    if (observer_)
        observer_->stepEnded(current_, a);
    advance();
}

void ProcedureRunner::abort(const std::string& reason)
{
    if (ended_ || !started())
        return;
    // Built before finishRun moves current_ past the last step. A non-empty stop reason keeps
    // overall() from giving Passed.
    const std::string where = "step " + std::to_string(current_ + 1) + " (" + step().title + ")";
    if (stepOpen_)
        endStepWithoutAdvance(StepState::NotMeasurable, "aborted: " + reason);
    finishRun("aborted in " + where + ": " + reason);
}

void ProcedureRunner::linkLost(const std::string& reason)
{
    if (ended_ || !started())
        return;
    const std::string where = "step " + std::to_string(current_ + 1) + " (" + step().title + ")";
    if (stepOpen_)
        endStepWithoutAdvance(StepState::NotMeasurable, "the port was lost: " + reason);
    finishRun("the port was lost in " + where + ": " + reason);
}

// Like endStep, but it neither pauses nor advances, and it keeps the attempt's figures, because
// the run is about to finish.
void ProcedureRunner::endStepWithoutAdvance(StepState state, const std::string& reason)
{
    StepAttempt& a = attempt();
    a.state = state;
    a.reason = reason;
    a.endMs = now();
    records_[static_cast<std::size_t>(current_)].state = state;
    stepOpen_ = false;
    if (observer_)
        observer_->stepEnded(current_, a);
}

bool ProcedureRunner::waitingForOperator() const
{
    if (waitingAfterTrouble_)
        return true;
    if (!stepOpen_ || ended_)
        return false;
    const StepDetail& detail = step().detail;
    if (std::holds_alternative<IdentityStep>(detail))
        return true;
    if (const auto* response = std::get_if<ResponseStep>(&detail))
        return !response->intervalS && switchesMarked_ < response->switches;
    // Other kinds defer to the step's own needsOperator().
    return step().needsOperator();
}

Overall ProcedureRunner::overall() const
{
    // A Failed step decides the verdict even in a stopped run. Otherwise Passed needs no stop
    // reason and every step Done or Passed; a skipped, unmeasurable or never-reached step gives
    // Incomplete.
    if (!ended_)
        return Overall::Running;
    bool complete = stopReason_.empty();
    for (const StepRecord& r : records_) {
        if (r.state == StepState::Failed)
            return Overall::Failed;
        if (r.state != StepState::Passed && r.state != StepState::Done)
            complete = false;
    }
    return complete ? Overall::Passed : Overall::Incomplete;
}

// A timed response reports switches × interval, though the step may run past that while it waits
// for the waveform to hold. Steps switched by hand, and instruct steps without a wait, have no
// span.
std::optional<double> ProcedureRunner::spanS() const
{
    if (!stepOpen_ || ended_)
        return std::nullopt;
    const StepDetail& detail = step().detail;
    if (const auto* instruct = std::get_if<InstructStep>(&detail))
        return instruct->waitS;
    if (const auto* settle = std::get_if<SettleStep>(&detail))
        return settle->longestS;
    if (const auto* accuracy = std::get_if<AccuracyStep>(&detail))
        return accuracy->spanS;
    if (const auto* respiration = std::get_if<RespirationStep>(&detail))
        return respiration->spanS;
    if (const auto* drift = std::get_if<DriftStep>(&detail))
        return drift->spanS;
    if (const auto* response = std::get_if<ResponseStep>(&detail)) {
        if (response->intervalS)
            return response->switches * *response->intervalS;
    }
    return std::nullopt;
}

std::optional<double> ProcedureRunner::secondsLeft() const
{
    const auto span = spanS();
    if (!span)
        return std::nullopt;
    // Held at 0 once elapsed time passes the span, as in a timed response's tail.
    return std::max(0.0, *span - elapsedS());
}

std::optional<double> ProcedureRunner::progress() const
{
    const auto span = spanS();
    // A zero span gives no progress rather than a division by zero.
    if (!span || *span <= 0)
        return std::nullopt;
    return std::clamp(elapsedS() / *span, 0.0, 1.0);
}

std::optional<double> ProcedureRunner::liveLevelMmhg() const
{
    // Settle and drift steps show the readout they watch; other steps show the waveform. A name
    // not in kReadoutTable, or a series with no readings yet, gives no level.
    std::string readout(kWaveformInfo.name);
    if (stepOpen_ && !ended_) {
        if (const auto* settle = std::get_if<SettleStep>(&step().detail))
            readout = settle->readout;
        else if (const auto* drift = std::get_if<DriftStep>(&step().detail))
            readout = drift->readout;
    }
    if (readout == kWaveformInfo.name) {
        if (run().waveformMmhg.empty())
            return std::nullopt;
        return run().waveformMmhg.back();
    }
    for (const ReadoutInfo& info : kReadoutTable) {
        if (info.name == readout) {
            const analysis::Series& s = run().readouts[readoutIndex(info.readout)];
            if (!s.empty())
                return s.v.back();
        }
    }
    return std::nullopt;
}

} // namespace procedure
