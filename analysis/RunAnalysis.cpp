/*
 * Assembles the analysis of a run. The waveform's arrival times are first rebuilt onto the board's
 * sample clock, using the rate commands sorted by start time. Then a single range is analysed for
 * plateaus and steps, respiration, and statistics and drift of each numeric readout. Three entry
 * points produce the clock-timed waveform: one copies the input, one takes it from the input, and
 * one starts from compact arrivals. The latter two release the arrival data once it is no longer
 * needed.
 */
#include "analysis/RunAnalysis.h"

#include <algorithm>

namespace analysis {

namespace {

std::vector<RatePeriod> sortedRates(std::span<const RatePeriod> given)
{
    std::vector<RatePeriod> rates(given.begin(), given.end());
    // A stable sort keeps rate commands with the same start time in the order they were sent.
    std::stable_sort(rates.begin(), rates.end(),
                     [](const RatePeriod& a, const RatePeriod& b) { return a.fromS < b.fromS; });
    return rates;
}

} // namespace

Series waveformOnBoardClock(const RunInput& input, const ClockOptions& options, std::vector<ClockSegment>* segments)
{
    std::vector<ClockSegment> clock = rebuildClockSegments(input.waveformArrivalS, sortedRates(input.rates), options);
    Series s;
    s.t = timesOnClock(clock);
    s.v = input.waveformMmhg;
    // The values are resized to the number of clock times, so t and v always have the same length.
    s.v.resize(s.t.size());
    if (segments)
        *segments = std::move(clock);
    return s;
}

Series takeWaveformOnBoardClock(RunInput& input, const ClockOptions& options)
{
    Series s;
    s.t = timesOnClock(rebuildClockSegments(input.waveformArrivalS, sortedRates(input.rates), options));
    // Swapping with an empty vector releases the memory, whereas clear would keep the capacity, so
    // a long run is not held twice.
    std::vector<double>().swap(input.waveformArrivalS);
    s.v = std::move(input.waveformMmhg);
    std::vector<double>().swap(input.waveformMmhg);
    s.v.resize(s.t.size());
    s.v.shrink_to_fit();
    return s;
}

Series waveformOnBoardClock(ArrivedValues arrivals, std::span<const RatePeriod> rates, const ClockOptions& options,
                            std::vector<ClockSegment>* segments)
{
    std::vector<ClockSegment> clock = rebuildClockSegments(arrivals, sortedRates(rates), options);
    // Times are dropped only after the clock has been rebuilt from them, since the clock needs
    // them.
    arrivals.dropTimes();
    Series s;
    s.t = timesOnClock(clock);
    // Unlike the other overloads, the length here follows the arrivals, not the clock times.
    s.v.resize(arrivals.size());
    for (std::size_t i = 0; i < s.v.size(); ++i)
        s.v[i] = arrivals.value(i) / 10.0; // tenths, as RunCollector takes them
    if (segments)
        *segments = std::move(clock);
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
    // Respiration receives the whole waveform and the range, not just the samples in the range.
    r.respiration
        = measureRespiration(waveform, readouts[readoutIndex(Readout::Respiration)], range, options.respiration);
    for (const Readout readout : kNumericReadouts) {
        const Series& s = readouts[readoutIndex(readout)];
        const IndexRange in = indexRange(s, range);
        // Readouts with no samples in the range are skipped, so the results hold only readouts
        // with values.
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
    // Markers are copied and sorted here, because the step search takes them in order.
    std::vector<double> markers = input.markersS;
    std::sort(markers.begin(), markers.end());
    // The range is a default-constructed TimeRange, and its results are stored as the whole run's
    // results.
    r.whole = analyseRange(waveform, input.readouts, markers, {}, options);
    return r;
}

} // namespace analysis
