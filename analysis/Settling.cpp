#include "analysis/Settling.h"

#include "analysis/SeriesMath.h"

#include <cmath>

namespace analysis {

namespace {

// The first guess of the final level: the median of this many last readings
// (a few seconds of a readout), or of all there are.
constexpr std::size_t kLastReadings = 9;
constexpr int kMostRounds = 20;
// A first reading this long after the start leaves the time before it unseen.
constexpr double kLateFirstReadingS = 2.0;

// The level of a held stretch: the mean of its second half, where a readout
// that creeps towards its level has come closest.
double levelOf(const Series& s, std::size_t from, std::size_t end)
{
    const std::size_t half = std::min(end - from, std::max(kLastReadings, (end - from) / 2));
    return momentsOf(valuesIn(s, {end - half, end})).mean;
}

// The first index of the stretch at the end of `after` that stays within
// `band` of `level`.
std::size_t heldFrom(const Series& s, IndexRange after, double level, double band)
{
    for (std::size_t i = after.end; i-- > after.begin;) {
        if (std::abs(s.v[i] - level) > band)
            return i + 1;
    }
    return after.begin;
}

} // namespace

SettlingResult measureSettling(const Series& series, double startS, const SettlingOptions& options)
{
    SettlingResult r;
    const IndexRange after = indexRange(series, {startS, TimeRange{}.to});
    if (after.empty()) {
        r.whyNot = NotMeasurable{Unmeasurable::NoSamples, QStringLiteral("no readings after the start")};
        return r;
    }
    r.valid = true;
    const std::size_t lastCount = std::min(kLastReadings, after.size());
    const auto tail = valuesIn(series, {after.end - lastCount, after.end});
    double level = medianOf({tail.begin(), tail.end()});
    std::size_t from = heldFrom(series, after, level, options.toleranceMmhg);
    for (int round = 0; round < kMostRounds && from < after.end; ++round) {
        level = levelOf(series, from, after.end);
        const std::size_t next = heldFrom(series, after, level, options.toleranceMmhg);
        if (next == from)
            break;
        from = next;
    }
    const double end = series.t[after.end - 1];
    if (from >= after.end) {
        // The last reading is outside the band about the last readings'
        // median: the readout is jumping about.
        r.whyNot = NotMeasurable{Unmeasurable::NotSettled,
                                 QStringLiteral("the readout does not hold a level at the end of the range")};
        return r;
    }
    r.heldS = end - series.t[from];
    const double firstReadingS = series.t[after.begin];
    r.inBandFromStart = from == after.begin && firstReadingS - startS <= kLateFirstReadingS;
    if (from == after.begin && !r.inBandFromStart)
        r.unseenUntilS = firstReadingS;
    if (r.heldS < options.minHeldS) {
        r.whyNot = NotMeasurable{
            Unmeasurable::NotSettled,
            QStringLiteral("within +-%1 of %2 only for the last %3 s of the range; %4 s at least show a final level")
                .arg(QString::number(options.toleranceMmhg, 'f', 2), QString::number(level, 'f', 2),
                     QString::number(r.heldS, 'f', 1), QString::number(options.minHeldS, 'f', 0))};
        return r;
    }
    r.finalLevel = level;
    r.settledAtS = series.t[from];
    r.settlingS = *r.settledAtS - startS;
    return r;
}

} // namespace analysis
