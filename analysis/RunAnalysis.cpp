#include "analysis/RunAnalysis.h"

#include <algorithm>

namespace analysis {

Series waveformOnBoardClock(const RunInput& input, const ClockOptions& options, std::vector<ClockSegment>* segments)
{
    std::vector<RatePeriod> rates = input.rates;
    std::stable_sort(rates.begin(), rates.end(),
                     [](const RatePeriod& a, const RatePeriod& b) { return a.fromS < b.fromS; });
    SampleClock clock = rebuildSampleClock(input.waveformArrivalS, rates, options);
    if (segments)
        *segments = std::move(clock.segments);
    Series s;
    s.t = std::move(clock.times);
    s.v = input.waveformMmhg;
    s.v.resize(s.t.size());
    return s;
}

Series takeWaveformOnBoardClock(RunInput& input, const ClockOptions& options)
{
    std::vector<RatePeriod> rates = input.rates;
    std::stable_sort(rates.begin(), rates.end(),
                     [](const RatePeriod& a, const RatePeriod& b) { return a.fromS < b.fromS; });
    Series s;
    s.t = rebuildSampleClock(input.waveformArrivalS, rates, options).times;
    std::vector<double>().swap(input.waveformArrivalS);
    s.v = std::move(input.waveformMmhg);
    std::vector<double>().swap(input.waveformMmhg);
    s.v.resize(s.t.size());
    s.v.shrink_to_fit();
    return s;
}

RangeResults analyseRange(const Series& waveform, const ReadoutSeries& readouts, std::span<const double> markersS,
                          TimeRange range, const AnalysisOptions& options)
{
    RangeResults r;
    r.range = range;
    const IndexRange indices = indexRange(waveform, range);
    r.waveform = momentsOf(valuesIn(waveform, indices));
    StepSearch found = searchSteps(waveform, indices, options.steps, markersS);
    r.plateaus = std::move(found.plateaus);
    r.steps = std::move(found.steps);
    r.stepsNotMeasurable = std::move(found.notMeasurableReason);
    r.stepSummary = summariseSteps(r.steps);
    r.respiration
        = measureRespiration(waveform, readouts[readoutIndex(Readout::Respiration)], range, options.respiration);
    for (const Readout readout : kNumericReadouts) {
        const Series& s = readouts[readoutIndex(readout)];
        const IndexRange in = indexRange(s, range);
        if (in.empty())
            continue;
        r.readouts.push_back({readout, momentsOf(valuesIn(s, in)), measureDrift(s, range, driftOptionsFor(readout))});
    }
    return r;
}

RunResults analyseRun(const RunInput& input, const AnalysisOptions& options)
{
    RunResults r;
    const Series waveform = waveformOnBoardClock(input, options.clock, &r.clock);
    std::vector<double> markers = input.markersS;
    std::sort(markers.begin(), markers.end());
    r.whole = analyseRange(waveform, input.readouts, markers, {}, options);
    return r;
}

} // namespace analysis
