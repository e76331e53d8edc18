#include "analysis/SampleClock.h"

#include "analysis/WorkCheckpoint.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace analysis {

namespace {

// The first rate period that begins after `time`: rates.end() when none.
std::span<const RatePeriod>::iterator firstAfter(double time, std::span<const RatePeriod> rates)
{
    return std::upper_bound(rates.begin(), rates.end(), time,
                            [](double t, const RatePeriod& p) { return t < p.fromS; });
}

// The rate in force at a stretch's start, from the period before `after`.
int rateBefore(std::span<const RatePeriod>::iterator after, std::span<const RatePeriod> rates, int initial)
{
    if (after == rates.begin())
        return initial;
    const int rate = (after - 1)->samplesPerSecond;
    return rate > 0 ? rate : initial;
}

// The period fitted to (index, arrival) by least squares, seconds per sample,
// over the `count` arrivals from `first`.
template <typename Arrivals>
double fittedPeriod(const Arrivals& arrivalS, std::size_t first, std::size_t count)
{
    const double n = static_cast<double>(count);
    const double meanIndex = (n - 1) / 2;
    const double front = arrivalS[first];
    double meanArrival = 0;
    for (std::size_t i = 0; i < count; ++i)
        meanArrival += arrivalS[first + i] - front;
    meanArrival /= n;
    double sxx = 0;
    double sxy = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const double dx = static_cast<double>(i) - meanIndex;
        sxx += dx * dx;
        sxy += dx * (arrivalS[first + i] - front - meanArrival);
    }
    return sxx > 0 ? sxy / sxx : 0;
}

// Whether samples were lost between arrivals `i - 1` and `i`: the earliest
// arrival against a clock of `period` a sample is later after than before.
template <typename Arrivals>
bool samplesLostBefore(const Arrivals& arrivalS, std::size_t first, std::size_t i, double period,
                       const ClockOptions& options)
{
    const auto window = static_cast<std::size_t>(std::max(1.0, options.lossWindowS / period));
    const auto earliest = [&](std::size_t from, std::size_t to) {
        double least = std::numeric_limits<double>::infinity();
        for (std::size_t j = from; j < to; ++j)
            least = std::min(least, arrivalS[j] - static_cast<double>(j) * period);
        return least;
    };
    const double before = earliest(i >= first + window ? i - window : first, i);
    const double after = earliest(i, std::min(arrivalS.size(), i + window));
    return after - before > options.lostS;
}

// Places the segment's samples on its clock: its rate, start and lateness,
// and with `times` the time of each of its samples.
template <typename Arrivals>
void placeSegment(const Arrivals& arrivalS, ClockSegment& segment, const ClockOptions& options,
                  std::vector<double>* times)
{
    const std::size_t first = segment.first;
    const std::size_t count = segment.count;
    const double nominalPeriod = 1.0 / segment.nominalRate;
    double period = nominalPeriod;
    segment.fittedRate = segment.nominalRate;
    if (count > 2) {
        const double fitted = fittedPeriod(arrivalS, first, count);
        if (fitted > 0) {
            segment.fittedRate = 1.0 / fitted;
            if (arrivalS[first + count - 1] - arrivalS[first] >= options.minFitSpanS)
                period = fitted;
        }
    }
    segment.usedRate = 1.0 / period;
    segment.periodS = period;

    // The latest start that has no sample arriving before it was taken.
    double start = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < count; ++i)
        start = std::min(start, arrivalS[first + i] - static_cast<double>(i) * period);
    segment.startS = start;

    double latenessSum = 0;
    for (std::size_t i = 0; i < count; ++i) {
        checkpointEvery(i, count);
        // The same sum SeriesTimes computes, so kept and computed times agree.
        const double taken = start + static_cast<double>(i) * period;
        if (times)
            (*times)[first + i] = taken;
        const double late = arrivalS[first + i] - taken;
        latenessSum += late;
        segment.maxLatenessS = std::max(segment.maxLatenessS, late);
    }
    segment.meanLatenessS = latenessSum / static_cast<double>(count);
}

template <typename Arrivals>
std::vector<ClockSegment> rebuild(const Arrivals& arrivalS, std::span<const RatePeriod> rates,
                                  const ClockOptions& options, std::vector<double>* times)
{
    std::vector<ClockSegment> segments;
    if (times)
        times->resize(arrivalS.size());
    std::size_t first = 0;
    while (first < arrivalS.size()) {
        ClockSegment segment;
        segment.first = first;
        // Found by bisection, so a run of many rate commands stays linear.
        const auto after = firstAfter(arrivalS[first], rates);
        segment.nominalRate = rateBefore(after, rates, options.initialSamplesPerSecond);
        // The next rate change after this stretch began, if any.
        const double nextChange = after == rates.end() ? std::numeric_limits<double>::infinity() : after->fromS;
        const double period = 1.0 / segment.nominalRate;
        std::size_t end = first + 1;
        while (end < arrivalS.size() && arrivalS[end] - arrivalS[end - 1] <= options.gapS && arrivalS[end] < nextChange
               && !(arrivalS[end] - arrivalS[end - 1] > options.pauseS
                    && samplesLostBefore(arrivalS, first, end, period, options)))
            ++end;
        segment.count = end - first;
        placeSegment(arrivalS, segment, options, times);
        segments.push_back(segment);
        first = end;
    }
    return segments;
}

} // namespace

SampleClock rebuildSampleClock(std::span<const double> arrivalS, std::span<const RatePeriod> rates,
                               const ClockOptions& options)
{
    SampleClock clock;
    clock.segments = rebuild(arrivalS, rates, options, &clock.times);
    return clock;
}

std::vector<ClockSegment> rebuildClockSegments(std::span<const double> arrivalS, std::span<const RatePeriod> rates,
                                               const ClockOptions& options)
{
    return rebuild(arrivalS, rates, options, nullptr);
}

std::vector<ClockSegment> rebuildClockSegments(const ArrivedValues& arrivals, std::span<const RatePeriod> rates,
                                               const ClockOptions& options)
{
    return rebuild(arrivals, rates, options, nullptr);
}

SeriesTimes timesOnClock(std::span<const ClockSegment> segments)
{
    std::vector<ClockStretch> stretches;
    stretches.reserve(segments.size());
    std::size_t count = 0;
    for (const ClockSegment& s : segments) {
        stretches.push_back({s.first, s.startS, s.periodS});
        count = s.first + s.count;
    }
    return SeriesTimes::onClock(std::move(stretches), count);
}

namespace {

template <typename Times>
std::vector<SampleGap> gapsOf(const Times& timesS, double minGapS)
{
    std::vector<SampleGap> gaps;
    for (std::size_t i = 1; i < timesS.size(); ++i) {
        if (timesS[i] - timesS[i - 1] > minGapS)
            gaps.push_back({i - 1, timesS[i - 1], timesS[i]});
    }
    return gaps;
}

} // namespace

std::vector<SampleGap> sampleGaps(std::span<const double> timesS, double minGapS)
{
    return gapsOf(timesS, minGapS);
}

std::vector<SampleGap> sampleGaps(const TimesSpan& timesS, double minGapS)
{
    return gapsOf(timesS, minGapS);
}

} // namespace analysis
