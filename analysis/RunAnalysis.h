#pragma once
// The automatic analysis of a run, everything that needs no reference from
// the engineer: the board's sample clock, the plateaus and steps of the
// waveform with their response times, the breaths counted, and the drift of
// every numeric readout. Plain series in, result structs out, so the command
// line, the report and the panel each only present them.

#include "analysis/Drift.h"
#include "analysis/Plateaus.h"
#include "analysis/Respiration.h"
#include "analysis/SampleClock.h"
#include "analysis/Series.h"
#include "analysis/SeriesMath.h"
#include "analysis/Steps.h"
#include "analysis/TrendReadouts.h"
#include "protocol/Readout.h"

#include <array>
#include <string>
#include <vector>

namespace analysis {

using ReadoutSeries = std::array<Series, kReadoutCount>;

// The readouts the analysis takes, in the order results list them: the
// readout table's analysed rows, by their place.
inline constexpr auto kNumericReadouts = kAnalysedReadouts;

struct RunInput {
    // Waveform samples as they arrived: times in seconds, values in mmHg.
    std::vector<double> waveformArrivalS;
    std::vector<double> waveformMmhg;
    // The waveform rate commands sent, by time.
    std::vector<RatePeriod> rates;
    // Numeric readouts by arrival, in their units (etCO2 38.5 mmHg, not 385).
    ReadoutSeries readouts;
    std::vector<double> markersS; // sorted
};

struct AnalysisOptions {
    ClockOptions clock;
    StepOptions steps;
    RespirationOptions respiration;
};

struct ReadoutSummary {
    Readout readout = Readout::Etco2;
    Moments stats;
    DriftResult drift;
};

// What a range of a run shows: also what the panel recomputes.
struct RangeResults {
    TimeRange range;
    Moments waveform;
    std::vector<Plateau> plateaus;
    std::vector<Step> steps;
    std::string stepsNotMeasurable; // why no step could be looked for, if so
    StepRunSummary stepSummary;
    RespirationResult respiration;
    std::vector<ReadoutSummary> readouts; // those with values in the range
};

struct RunResults {
    std::vector<ClockSegment> clock;
    RangeResults whole;
};

// The waveform on the board's sample clock.
Series waveformOnBoardClock(const RunInput& input, const ClockOptions& options, std::vector<ClockSegment>* segments);
// The same, taking the waveform out of `input` (its arrival times and
// values are left empty): a long run's waveform is then held once, not twice.
Series takeWaveformOnBoardClock(RunInput& input, const ClockOptions& options);
// The same from a long run's compact arrivals (`rates` in any order), which
// are let go of as the waveform is made.
Series waveformOnBoardClock(ArrivedValues arrivals, std::span<const RatePeriod> rates, const ClockOptions& options,
                            std::vector<ClockSegment>* segments);

RangeResults analyseRange(const Series& waveform, const ReadoutSeries& readouts, std::span<const double> markersS,
                          TimeRange range, const AnalysisOptions& options = {});

RunResults analyseRun(const RunInput& input, const AnalysisOptions& options = {});

} // namespace analysis
