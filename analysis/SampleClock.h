#pragma once
// The board samples its waveform on its own clock (50 or 25 samples a second,
// as the commands sent set it) but the PC reads the port late and in bunches,
// so arrival times are wrong by tens of milliseconds sample to sample. This
// rebuilds the board's clock: within a stretch of steady rate, sample i was
// taken at start + i * period. The period is fitted to the arrivals over long
// stretches (the board's crystal is not the PC's) and the start is the latest
// one for which no sample arrives before it was taken: the earliest-arrival
// envelope. A gap in the arrivals (port lost, paused) starts a new stretch,
// and so does a shorter pause after which the samples arrive later on the
// board's clock than before it: samples were lost in it, and numbering on
// across it would put the later ones too early.

#include "analysis/SeriesTimes.h"
#include "analysis/ArrivedValues.h"

#include <cstddef>
#include <span>
#include <vector>

namespace analysis {

// From `fromS` on the board sends `samplesPerSecond` (a rate command's time).
struct RatePeriod {
    double fromS = 0;
    int samplesPerSecond = 50;
};

struct ClockOptions {
    int initialSamplesPerSecond = 50; // before the first rate period
    double gapS = 1.0; // arrivals further apart restart the clock
    // Arrivals further apart than this are looked at: when the samples after
    // arrive later against the board's clock by over `lostS` than those
    // before (over `lossWindowS` either side), samples were lost between.
    double pauseS = 0.25;
    double lostS = 0.1;
    double lossWindowS = 2.0;
    double minFitSpanS = 30.0; // shorter stretches keep the nominal rate
};

// One stretch of steady rate without gaps.
struct ClockSegment {
    std::size_t first = 0; // index of its first sample
    std::size_t count = 0;
    double startS = 0; // when its first sample was taken
    int nominalRate = 0;
    double fittedRate = 0; // from the arrivals; equal to nominal below two samples
    double usedRate = 0; // fitted for long stretches, nominal for short ones
    double periodS = 0; // seconds a sample at the used rate
    double meanLatenessS = 0; // arrival minus sample time, over the stretch
    double maxLatenessS = 0;
};

struct SampleClock {
    std::vector<double> times; // one per sample, seconds
    std::vector<ClockSegment> segments;
};

// `arrivalS` are the samples' arrival times in order; `rates` sorted by time.
SampleClock rebuildSampleClock(std::span<const double> arrivalS, std::span<const RatePeriod> rates,
                               const ClockOptions& options = {});

// The same clock's stretches alone, without a time per sample (also from the
// compact arrivals of a long run); timesOnClock() then gives every sample's
// time, the very number `times` above holds.
std::vector<ClockSegment> rebuildClockSegments(std::span<const double> arrivalS, std::span<const RatePeriod> rates,
                                               const ClockOptions& options = {});
std::vector<ClockSegment> rebuildClockSegments(const ArrivedValues& arrivals, std::span<const RatePeriod> rates,
                                               const ClockOptions& options = {});
SeriesTimes timesOnClock(std::span<const ClockSegment> segments);

// A time without samples on the board's clock: the port was lost or nothing
// was read, and the samples the board took meanwhile never arrived. Within a
// stretch the clock puts samples one period apart (40 ms at most) and
// stretches meet at a rate change a period apart, so only a gap in the
// arrivals parts neighbours by more than this.
inline constexpr double kMinSampleGapS = 0.25;

struct SampleGap {
    std::size_t before = 0; // index of the last sample before it
    double fromS = 0; // that sample's time
    double toS = 0; // the next sample's time
    double lengthS() const { return toS - fromS; }
};

// The gaps among sample times `timesS` (indices as in the span), in order.
std::vector<SampleGap> sampleGaps(std::span<const double> timesS, double minGapS = kMinSampleGapS);
std::vector<SampleGap> sampleGaps(const TimesSpan& timesS, double minGapS = kMinSampleGapS);

} // namespace analysis
