#pragma once
// Steps of the CO2 waveform: a change between two plateaus larger than a set
// size, where each plateau holds for a set time. For each step the levels on
// either side, its size, and the time it took from 10 % to 90 % of the change
// (the rise time, or for a fall the 90-10 % fall time), with the crossings
// interpolated between samples. A step only counts when both of its plateaus
// lie in the range, so a range that starts or ends inside a change does not
// report half of one.
//
// A response time is given only where it can be told to within 20 ms, a
// sample period or 6 % of itself, whichever is longest; otherwise the step carries the reason it cannot: a gap in
// the samples inside the change, a phase too short for the signal to settle
// (under about three response times), or noise that leaves the crossings
// uncertain by more than that.

#include "analysis/Plateaus.h"
#include "analysis/Series.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace analysis {

struct StepOptions {
    double minStepMmhg = 5.0;
    double minPlateauS = 1.0;
    // How far a plateau may wander; 0 means half the minimum step.
    double plateauBandMmhg = 0;
    // A response time is given when it is known this well, or to a sample
    // period or this share of itself where that is longer.
    double responseToleranceS = 0.020;
    double responseToleranceShare = 0.06;
    // A level is given plainly when known this well (three standard
    // deviations); otherwise with how well it is known.
    double levelToleranceMmhg = 0.5;
    // A step counts as settled when the phases on either side of it last
    // this many response times.
    double settledInResponses = 2.5;

    PlateauOptions plateauOptions() const;
};

struct Step {
    double levelBefore = 0; // settled levels of the plateaus, mmHg
    double levelAfter = 0;
    // How far the less certain of the two levels may lie from the truth
    // (three standard deviations from the noise on its plateau), and, where
    // that is more than the levels' tolerance, a sentence saying so; also
    // where the step is counted though its size lies under the smallest
    // step by less than the noise on its levels allows.
    double levelUncertaintyMmhg = 0;
    std::string levelNote;
    double size = 0; // after - before: negative for a fall
    bool rising() const { return size > 0; }

    double leavesS = 0; // the plateau before ends
    double reachesS = 0; // the plateau after begins
    double at10S = 0; // 10 % of the change done
    double at90S = 0; // 90 % done
    double responseS() const { return at90S - at10S; } // rise or fall time
    // How far responseS may lie from the truth: three standard deviations
    // from the noise around the crossings.
    double uncertaintyS = 0;
    // Empty when the response time (and at10S, at90S, the delay) can be
    // given; otherwise why not, naming the cause. The levels hold either way.
    std::string notMeasurableReason;
    bool measurable() const { return notMeasurableReason.empty(); }
    std::optional<double> measuredResponseS() const;

    double noiseMmhg = 0; // measurement noise seen on the two plateaus

    // The latest marker on the plateau before, up to the 10 % point: the
    // moment the gas was switched, as exact as the hand that set it.
    std::optional<double> markerS;
    std::optional<double> delayS() const; // marker to 10 %
    std::optional<double> totalResponseS() const; // marker to 90 %
};

// The steps of a range and the plateaus they lie between. Where the signal
// alternates faster than plateaus of the minimum duration allow (a breath
// simulator's square wave), the plateaus are looked for again at a third of
// its shorter phase, so the edges are measured wherever the phases let the
// signal settle. When no step can be looked for (too much noise, phases
// that never settle), the reason says so.
struct StepSearch {
    std::vector<Plateau> plateaus;
    std::vector<Step> steps;
    std::string notMeasurableReason; // empty unless steps could not be looked for
};

// `markersS` sorted by time.
StepSearch searchSteps(const Series& waveform, IndexRange indices, const StepOptions& options = {},
                       std::span<const double> markersS = {});

// `markersS` sorted by time.
std::vector<Step> findSteps(const Series& waveform, TimeRange range, const StepOptions& options = {},
                            std::span<const double> markersS = {});

// The same on plateaus already found in the series.
std::vector<Step> stepsBetween(const Series& waveform, const std::vector<Plateau>& plateaus, const StepOptions& options,
                               std::span<const double> markersS = {});

// A run of steps, as a breath simulator's square wave makes: the middle and
// the spread of their response times.
struct ResponseSpread {
    std::size_t count = 0; // steps with a measured response time
    std::size_t notMeasured = 0; // steps in this direction without one
    double medianS = 0;
    double lowerQuartileS = 0;
    double upperQuartileS = 0;
    double minS = 0;
    double maxS = 0;
};

struct StepRunSummary {
    ResponseSpread rises;
    ResponseSpread falls;
};

StepRunSummary summariseSteps(std::span<const Step> steps);

} // namespace analysis
