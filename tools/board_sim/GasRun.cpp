/*
 * Parses the bench options and models the gas and the sensor. gasPercent gives the scheduled step
 * level, cut to 0 during inspiration while the breath simulator is on. nextChangeAfter finds the
 * next schedule step or breath edge. sensedPercent walks from sensedAt_ to t in pieces bounded by
 * those edges and applies the exact exponential response to each piece, since the gas is constant
 * within it. sensed_ and sensedAt_ carry state between calls.
 */
#include "board_sim/GasRun.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace boardsim {

namespace {

std::optional<double> number(std::string_view text)
{
    double n = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, n);
    // Rejects empty text, a partial parse such as "5x", and infinities or NaN.
    if (text.empty() || ec != std::errc() || ptr != end || !std::isfinite(n))
        return std::nullopt;
    return n;
}

SimTime fromSeconds(double s)
{
    // Rounds to the nearest microsecond, so every time in a schedule maps to the same tick each
    // time it is converted.
    return SimTime(static_cast<SimTime::rep>(std::llround(s * 1e6)));
}

} // namespace

std::optional<std::vector<GasChange>> parseGasSchedule(const std::string& text, std::string& error)
{
    std::vector<GasChange> schedule;
    std::string_view rest = text;
    while (true) {
        const auto comma = rest.find(',');
        // With no comma, substr(0, npos) takes the rest of the text as the last item.
        const std::string_view item = rest.substr(0, comma);
        const auto at = item.find('@');
        const auto percent = number(item.substr(0, at));
        // An item without '@' is at 0 s. After a first item, that time fails the rising check
        // below.
        const auto seconds = at == std::string_view::npos ? std::optional<double>(0.0) : number(item.substr(at + 1));
        if (!percent || !seconds) {
            error = "'" + std::string(item) + "' is not PERCENT@SECONDS";
            return std::nullopt;
        }
        if (*percent < 0 || *percent > 100) {
            error = "'" + std::string(item) + "': the concentration must be 0..100 %";
            return std::nullopt;
        }
        // Times must rise strictly: "0@0,5@0" is rejected.
        if (*seconds < 0 || (!schedule.empty() && *seconds <= schedule.back().atSeconds)) {
            error = "'" + std::string(item) + "': times must start at 0 or later and rise";
            return std::nullopt;
        }
        schedule.push_back({*seconds, *percent});
        if (comma == std::string_view::npos)
            break;
        rest = rest.substr(comma + 1);
    }
    return schedule;
}

std::optional<BreathRatio> parseBreathRatio(const std::string& text)
{
    const auto colon = text.find(':');
    if (colon == std::string::npos)
        return std::nullopt;
    const auto inspiration = number(std::string_view(text).substr(0, colon));
    const auto expiration = number(std::string_view(text).substr(colon + 1));
    if (!inspiration || !expiration || *inspiration <= 0 || *expiration <= 0)
        return std::nullopt;
    return BreathRatio{*inspiration, *expiration};
}

GasSensor::GasSensor(const GasSettings& settings, int breathsPerMinute)
    : settings_(settings)
    , breathsPerMinute_(breathsPerMinute)
    , tauUs_(settings.riseMs * 1000.0 / std::log(9.0))
    , sensed_(gasPercent(SimTime{0}))
{
}

double GasSensor::breathPeriodUs() const
{
    return 60e6 / breathsPerMinute_;
}

bool GasSensor::breathing(SimTime t) const
{
    return settings_.breathing && t >= fromSeconds(settings_.breathingFromSeconds);
}

long long GasSensor::breathIndex(SimTime t) const
{
    if (!breathing(t))
        return 0;
    // Breaths are counted from time 0, not from breathingFromSeconds. At 15 breaths a minute (a
    // 4e6 µs period), t = 10 s gives index 2.
    return static_cast<long long>(std::floor(static_cast<double>(t.count()) / breathPeriodUs()));
}

double GasSensor::gasPercent(SimTime t) const
{
    double level = 0;
    for (const GasChange& c : settings_.schedule) {
        if (fromSeconds(c.atSeconds) > t)
            break;
        level = c.percent;
    }
    if (!breathing(t))
        return level;
    // Each breath begins with inspiration, which carries no CO2.
    const BreathRatio& r = *settings_.breathing;
    const double period = breathPeriodUs();
    // phase is t modulo the breath period.
    const double phase = static_cast<double>(t.count()) - std::floor(static_cast<double>(t.count()) / period) * period;
    // With 1:2 at 15 breaths a minute, the first 1.33 s of each 4 s breath is inspiration.
    const double inspired = period * r.inspiration / (r.inspiration + r.expiration);
    return phase < inspired ? 0.0 : level;
}

SimTime GasSensor::nextChangeAfter(SimTime t) const
{
    SimTime next = SimTime::max();
    for (const GasChange& c : settings_.schedule) {
        if (fromSeconds(c.atSeconds) > t) {
            next = fromSeconds(c.atSeconds);
            break;
        }
    }
    // Before the breath simulator starts, its start time is itself a change.
    if (settings_.breathing && !breathing(t))
        next = std::min(next, fromSeconds(settings_.breathingFromSeconds));
    if (breathing(t)) {
        const BreathRatio& r = *settings_.breathing;
        const double period = breathPeriodUs();
        const double start = std::floor(static_cast<double>(t.count()) / period) * period;
        const double inspired = start + period * r.inspiration / (r.inspiration + r.expiration);
        // Inside inspiration the next edge is its end; otherwise it is the start of the next
        // breath.
        const double edge = static_cast<double>(t.count()) < inspired ? inspired : start + period;
        // Rounded up so the gas has changed when the sensor gets there.
        next = std::min(next, SimTime(static_cast<SimTime::rep>(std::ceil(edge))));
    }
    // Never stand still, whatever the rounding did.
    return std::max(next, t + SimTime(1));
}

double GasSensor::sensedPercent(SimTime t)
{
    // Each piece ends at the next change or at t, whichever comes first. That keeps the gas
    // constant across the piece, so the closed-form decay is exact.
    while (sensedAt_ < t) {
        const SimTime until = std::min(t, nextChangeAfter(sensedAt_));
        const double gas = gasPercent(sensedAt_);
        // A rise time of 0 means the sensor follows the gas at once.
        if (tauUs_ <= 0)
            sensed_ = gas;
        else
            sensed_ = gas + (sensed_ - gas) * std::exp(-static_cast<double>((until - sensedAt_).count()) / tauUs_);
        sensedAt_ = until;
    }
    // The loop took the gas level at the start of its last piece, and does not run at all when t
    // equals sensedAt_. Reading the level at t itself makes a lag-free sensor exact even on an
    // edge.
    if (tauUs_ <= 0)
        sensed_ = gasPercent(t);
    return sensed_;
}

double GasSensor::driftMmhg(SimTime t) const
{
    // An hour is 3.6e9 microseconds.
    return settings_.driftMmhgPerHour * static_cast<double>(t.count()) / 3.6e9;
}

} // namespace boardsim
