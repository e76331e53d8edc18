/*
 * Measures breathing from a waveform over a time range, beside the mean of the board's respiration
 * readout. Baseline and plateau are the 10th and 90th percentiles of an evenly spread subsample,
 * the half-way level is the threshold, and the swing between them must exceed both a minimum and
 * the noise. The range is cut at gaps in the arrivals, and rising crossings with hysteresis are
 * found in each stretch. notBreathing rejects too few, too sparse or too irregular crossings, and
 * the rest give a counted rate.
 */
#include "analysis/Respiration.h"

#include "analysis/LevelHold.h"
#include "analysis/SampleClock.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace analysis {

namespace {

// Lets a value lying exactly at the tolerance pass despite floating-point rounding.
constexpr double kEdgeSlack = 1e-9;
// The baseline and plateau come from at most this many evenly spread
// samples: plenty for two percentiles, and a day's run stays quick.
constexpr std::size_t kLevelSamples = 200'000;

bool within(double value, double reference, double tolerance)
{
    return std::abs(value - reference) <= tolerance + kEdgeSlack;
}

QString mmhg(double v)
{
    return QString::number(v, 'f', 2) + QStringLiteral(" mmHg");
}

QString s(double v)
{
    return QString::number(v, 'f', 1) + QStringLiteral(" s");
}

// The rising crossings of the threshold, each interpolated between the last
// sample below it and the next.
std::vector<double> risingCrossings(const Series& waveform, IndexRange indices, double threshold, double low,
                                    double high)
{
    const SeriesTimes& t = waveform.t;
    const std::vector<double>& v = waveform.v;
    std::vector<double> crossings;
    bool armed = false; // been below the low mark since the last breath
    std::size_t lastBelow = indices.begin; // last sample under the threshold
    // A crossing needs the signal to fall to the low mark and then reach the high mark; it is
    // placed where the line from the last sample under the threshold to the next one meets the
    // threshold: threshold 20 with 10 at 1.0 s and 30 at 1.1 s gives 1.05 s.
    for (std::size_t i = indices.begin; i < indices.end; ++i) {
        if (v[i] < threshold)
            lastBelow = i;
        if (!armed) {
            armed = v[i] <= low;
            continue;
        }
        if (v[i] < high)
            continue;
        // Arming needs a value at or under the low mark, which is below the threshold, so
        // lastBelow lies before i, b is at most i, and v[b] is not under the threshold while v[a]
        // is.
        const std::size_t a = lastBelow;
        const std::size_t b = a + 1;
        crossings.push_back(t[a] + (threshold - v[a]) / (v[b] - v[a]) * (t[b] - t[a]));
        armed = false;
    }
    return crossings;
}

// The crossings of one stretch between gaps in the arrivals, and its ends.
struct Stretch {
    double fromS = 0;
    double toS = 0;
    std::vector<double> crossings;
};

// Why the crossings are no steady breathing, if they are not. Time without
// samples counts neither as a breath nor as time without one.
std::optional<NotMeasurable> notBreathing(const std::vector<Stretch>& stretches, const RespirationOptions& options)
{
    std::size_t count = 0;
    for (const Stretch& s : stretches)
        count += s.crossings.size();
    if (count < 2)
        return NotMeasurable{Unmeasurable::NoBreathing,
                             QStringLiteral("%1 crossing of the half-way level; breathing needs two at least")
                                 .arg(count)};
    // The longest time without a breath, the stretches' ends included.
    double longest = 0;
    double longestFrom = stretches.front().fromS;
    // The silences weighed include a stretch's start to its first crossing and its last crossing
    // to its end.
    const auto consider = [&](double a, double b) {
        if (b - a > longest) {
            longest = b - a;
            longestFrom = a;
        }
    };
    std::vector<double> intervals;
    for (const Stretch& s : stretches) {
        double previous = s.fromS;
        for (std::size_t k = 0; k < s.crossings.size(); ++k) {
            consider(previous, s.crossings[k]);
            // Intervals are taken only within a stretch, never across a gap in the arrivals.
            if (k > 0)
                intervals.push_back(s.crossings[k] - previous);
            previous = s.crossings[k];
        }
        consider(previous, s.toS);
    }
    if (longest > options.longestBreathS)
        return NotMeasurable{Unmeasurable::NoBreathing,
                             QStringLiteral("no breath for %1 from %2: a steady gas or gas steps, no breathing "
                                            "(a breath every %3 at least)")
                                 .arg(s(longest), s(longestFrom), s(options.longestBreathS))};
    if (intervals.empty())
        return NotMeasurable{Unmeasurable::TooShort,
                             QStringLiteral("no two breaths in a row between the gaps in the arrivals")};
    const auto [shortest, longestInterval] = std::minmax_element(intervals.begin(), intervals.end());
    const double median = medianOf(intervals);
    // With irregularity 2 and a median of 4 s, any interval under 2 s or over 8 s rejects the
    // breathing.
    if (*shortest * options.irregularity < median || *longestInterval > median * options.irregularity)
        return NotMeasurable{Unmeasurable::IrregularBreaths,
                             QStringLiteral("breaths from %1 to %2 long about a median of %3: no steady breathing")
                                 .arg(s(*shortest), s(*longestInterval), s(median))};
    return std::nullopt;
}

} // namespace

RespirationResult measureRespiration(const Series& waveform, const Series& respiration, TimeRange range,
                                     const RespirationOptions& options)
{
    RespirationResult r;
    r.readout = momentsOf(valuesIn(respiration, indexRange(respiration, range)));
    // The readout is judged only when a reference rate is given and at least one readout value
    // lies in the range.
    if (options.referenceBpm && r.readout.count > 0)
        r.readoutPass = within(r.readout.mean, *options.referenceBpm, options.toleranceBpm);

    const IndexRange indices = indexRange(waveform, range);
    const auto values = valuesIn(waveform, indices);
    if (values.size() < 3) {
        r.whyNot = NotMeasurable{Unmeasurable::NoSamples, QStringLiteral("fewer than three waveform samples in the range")};
        return r;
    }
    // The stride is 1 up to 199,999 samples; 450,000 samples give a stride of 3 and 150,000 spread
    // samples.
    const std::size_t stride = values.size() / kLevelSamples + 1;
    std::vector<double> spread;
    spread.reserve(values.size() / stride + 1);
    for (std::size_t i = 0; i < values.size(); i += stride)
        spread.push_back(values[i]);
    const double baseline = quantileOf(spread, 0.1);
    const double plateau = quantileOf(std::move(spread), 0.9);
    const double swing = plateau - baseline;
    // Baseline 0 and plateau 38 mmHg give a swing of 38 and a threshold of 19 mmHg.
    const double threshold = baseline + swing / 2;
    r.baselineMmhg = baseline;
    r.plateauMmhg = plateau;
    r.thresholdMmhg = threshold;
    r.noiseMmhg = spreadNoiseOf(values, kLevelSamples);
    if (swing < options.minSwingMmhg) {
        r.whyNot = NotMeasurable{Unmeasurable::NoBreathing,
                                 QStringLiteral("the waveform swings %1 (10th to 90th percentile), less than the %2 "
                                                "of a breath: no breathing")
                                     .arg(mmhg(swing), mmhg(options.minSwingMmhg))};
        return r;
    }
    if (swing < options.swingInNoise * r.noiseMmhg) {
        r.whyNot = NotMeasurable{Unmeasurable::LostInNoise,
                                 QStringLiteral("the waveform's swing of %1 (10th to 90th percentile) is within %2 "
                                                "noise deviations of %3: noise, not breaths")
                                     .arg(mmhg(swing))
                                     .arg(options.swingInNoise)
                                     .arg(mmhg(r.noiseMmhg))};
        return r;
    }
    // The band around the threshold is the wider of a share of the swing and a multiple of the
    // noise, so a crossing needs a move beyond the noise in both directions.
    const double hysteresis = std::max(options.hysteresis * swing, options.hysteresisInNoise * r.noiseMmhg);
    std::vector<Stretch> stretches;
    const auto addStretch = [&](IndexRange part) {
        stretches.push_back({waveform.t[part.begin], waveform.t[part.end - 1],
                             risingCrossings(waveform, part, threshold, threshold - hysteresis, threshold + hysteresis)});
    };
    std::size_t from = indices.begin;
    for (const SampleGap& gap : sampleGaps(timesIn(waveform, indices))) {
        // gap.before counts from indices.begin, so to is one past the last sample before the gap,
        // and the next stretch starts after that sample.
        const std::size_t to = indices.begin + gap.before + 1;
        addStretch({from, to});
        ++r.gapsLeftOut;
        r.gapTimeS += gap.lengthS();
        from = to;
    }
    addStretch({from, indices.end});
    if (auto why = notBreathing(stretches, options)) {
        r.whyNot = std::move(why);
        // When gaps were left out, the reason adds how many there were and how much time they
        // covered.
        if (r.gapsLeftOut > 0)
            r.whyNot->reason += QStringLiteral(" (between %1 gap(s) in the arrivals, %2 in all, left out)")
                                    .arg(r.gapsLeftOut)
                                    .arg(s(r.gapTimeS));
        return r;
    }
    double breathsTimed = 0;
    double timedS = 0;
    for (const Stretch& stretch : stretches) {
        // Every crossing counts as a breath, but only stretches with two or more crossings time
        // the rate: 11 crossings spanning 40 s are 10 breaths, which is 15 per minute.
        r.breaths += stretch.crossings.size();
        if (stretch.crossings.size() < 2)
            continue;
        breathsTimed += static_cast<double>(stretch.crossings.size() - 1);
        timedS += stretch.crossings.back() - stretch.crossings.front();
    }
    // notBreathing found at least one interval, so at least one stretch was timed.
    r.countedBpm = breathsTimed * 60.0 / timedS;
    if (options.referenceBpm)
        r.countedPass = within(*r.countedBpm, *options.referenceBpm, options.toleranceBpm);
    return r;
}

} // namespace analysis
