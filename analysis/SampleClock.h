#pragma once
// The board samples its waveform on its own clock (50 or 25 samples a second,
// as the commands sent set it) but the PC reads the port late and in bunches,
// so arrival times are wrong by tens of milliseconds sample to sample. This
// rebuilds the board's clock: within a stretch of steady rate, sample i was
// taken at start + i * period. The period is fitted to the arrivals over long
// stretches (the board's crystal is not the PC's) and the start is the latest
// one for which no sample arrives before it was taken: the earliest-arrival
// envelope. A gap in the arrivals (port lost, paused) starts a new stretch.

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

} // namespace analysis
