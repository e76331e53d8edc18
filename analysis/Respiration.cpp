#include "analysis/Respiration.h"

#include <cmath>
#include <utility>

namespace analysis {

namespace {

constexpr double kEdgeSlack = 1e-9;
// The baseline and plateau come from at most this many evenly spread
// samples: plenty for two percentiles, and a day's run stays quick.
constexpr std::size_t kLevelSamples = 200'000;

bool within(double value, double reference, double tolerance)
{
    return std::abs(value - reference) <= tolerance + kEdgeSlack;
}

} // namespace

RespirationResult measureRespiration(const Series& waveform, const Series& respiration, TimeRange range,
                                     const RespirationOptions& options)
{
    RespirationResult r;
    r.readout = momentsOf(valuesIn(respiration, indexRange(respiration, range)));
    if (options.referenceBpm && r.readout.count > 0)
        r.readoutPass = within(r.readout.mean, *options.referenceBpm, options.toleranceBpm);

    const IndexRange indices = indexRange(waveform, range);
    const auto values = valuesIn(waveform, indices);
    if (values.size() < 3)
        return r;
    const std::size_t stride = values.size() / kLevelSamples + 1;
    std::vector<double> spread;
    spread.reserve(values.size() / stride + 1);
    for (std::size_t i = 0; i < values.size(); i += stride)
        spread.push_back(values[i]);
    r.baselineMmhg = quantileOf(spread, 0.1);
    r.plateauMmhg = quantileOf(std::move(spread), 0.9);
    const double swing = r.plateauMmhg - r.baselineMmhg;
    r.thresholdMmhg = r.baselineMmhg + swing / 2;
    if (swing < options.minSwingMmhg)
        return r;
    const double low = r.thresholdMmhg - options.hysteresis * swing;
    const double high = r.thresholdMmhg + options.hysteresis * swing;

    const std::vector<double>& t = waveform.t;
    const std::vector<double>& v = waveform.v;
    bool armed = false; // been below the low mark since the last breath
    std::size_t lastBelow = indices.begin; // last sample under the threshold
    double first = 0;
    double last = 0;
    for (std::size_t i = indices.begin; i < indices.end; ++i) {
        if (v[i] < r.thresholdMmhg)
            lastBelow = i;
        if (!armed) {
            armed = v[i] <= low;
            continue;
        }
        if (v[i] < high)
            continue;
        // The breath crossed the threshold between lastBelow and the next sample.
        const std::size_t a = lastBelow;
        const std::size_t b = a + 1;
        const double at = t[a] + (r.thresholdMmhg - v[a]) / (v[b] - v[a]) * (t[b] - t[a]);
        if (r.breaths == 0)
            first = at;
        last = at;
        ++r.breaths;
        armed = false;
    }
    if (r.breaths >= 2 && last > first) {
        r.countedBpm = static_cast<double>(r.breaths - 1) * 60.0 / (last - first);
        if (options.referenceBpm)
            r.countedPass = within(*r.countedBpm, *options.referenceBpm, options.toleranceBpm);
    }
    return r;
}

} // namespace analysis
