/*
 * Decides whether a stretch of a series holds one level: levelHold fits a line to its samples and
 * compares their RMS scatter about it with four times the larger of the noise and the resolution.
 * spreadNoiseOf estimates that noise from successive differences, which a step or a square wave
 * barely changes, so such signals scatter far beyond what the noise allows.
 */
#include "analysis/LevelHold.h"

#include <algorithm>
#include <cmath>

namespace analysis {

namespace {

// Noise alone scatters a sample this many of its deviations from the line
// only once in many thousand samples, while a square wave or a step of a few
// noise deviations already scatters further.
constexpr double kScatterInNoise = 4.0;

} // namespace

double spreadNoiseOf(std::span<const double> values, std::size_t most)
{
    if (values.size() < 3)
        return 0;
    // At most `most` differences are taken: with 10001 values and most = 1000 the stride is 11.
    const std::size_t stride = (values.size() - 1) / most + 1;
    std::vector<double> differences;
    differences.reserve((values.size() - 1) / stride + 1);
    for (std::size_t i = 1; i < values.size(); i += stride)
        differences.push_back(std::abs(values[i] - values[i - 1]));
    // For white noise of deviation s a difference has deviation s√2 and a median absolute value of
    // 0.6745 s√2, so this division returns s.
    return medianOf(std::move(differences)) / (0.6745 * std::sqrt(2.0));
}

LevelHold levelHold(const Series& series, IndexRange indices, double resolution)
{
    LevelHold h;
    if (indices.size() < 3) {
        h.problem = NotMeasurable{Unmeasurable::NoSamples,
                                  QStringLiteral("%1 samples in the range, three at least are needed").arg(indices.size())};
        return h;
    }
    const auto t = timesIn(series, indices);
    const auto v = valuesIn(series, indices);
    h.line = fitLine(t, v);
    if (!h.line.valid) {
        h.problem = NotMeasurable{Unmeasurable::TooShort, QStringLiteral("all samples at one time")};
        return h;
    }
    h.noise = spreadNoiseOf(v);
    double sum = 0;
    for (std::size_t i = 0; i < v.size(); ++i) {
        const double r = v[i] - (h.line.intercept + h.line.slope * t[i]);
        sum += r * r;
    }
    h.scatter = std::sqrt(sum / static_cast<double>(v.size()));
    // With a noise of 0.05 and a resolution of 0.1, the allowed scatter is 4 × 0.1 = 0.4.
    const double allowed = kScatterInNoise * std::max(h.noise, resolution);
    if (h.scatter > allowed) {
        h.problem = NotMeasurable{
            Unmeasurable::NotOneLevel,
            QStringLiteral("the signal does not hold one level: it scatters %1 about its trend line where its noise "
                           "allows %2 (a step or a square wave in the range)")
                .arg(QString::number(h.scatter, 'f', 2), QString::number(allowed, 'f', 2))};
    }
    return h;
}

} // namespace analysis
