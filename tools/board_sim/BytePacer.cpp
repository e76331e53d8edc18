/*
 * Paces output with two limits applied together: a credit that refills at the byte rate but is
 * capped at the FIFO size, and a sliding one-second window of recorded writes. A caller asks
 * allowance() how many bytes may go out now, writes at most that many, and then reports the count
 * with recordWrite(), passing the same clock.
 */
#include "board_sim/BytePacer.h"

#include <algorithm>
#include <cmath>

namespace boardsim {

BytePacer::BytePacer(Clock::time_point start, int bytesPerSecond, int fifoBytes)
    : bytesPerSecond_(bytesPerSecond)
    , fifoBytes_(fifoBytes)
    , credit_(0)
    , lastRefill_(start)
{
}

void BytePacer::refill(Clock::time_point now)
{
    // A clock reading at or before the last refill adds nothing and leaves lastRefill_ as it was.
    if (now <= lastRefill_)
        return;
    const double seconds = std::chrono::duration<double>(now - lastRefill_).count();
    credit_ = std::min(fifoBytes_, credit_ + seconds * bytesPerSecond_);
    lastRefill_ = now;
}

void BytePacer::forgetOldWrites(Clock::time_point now)
{
    // A write exactly one second ago still counts: the window is closed.
    while (!lastSecond_.empty() && now - lastSecond_.front().at > std::chrono::seconds(1)) {
        lastSecondTotal_ -= lastSecond_.front().count;
        lastSecond_.pop_front();
    }
}

std::size_t BytePacer::allowance(Clock::time_point now)
{
    refill(now);
    forgetOldWrites(now);
    // A fractional credit is rounded down, so a credit of 3.7 allows 3 bytes.
    const auto byCredit = static_cast<std::size_t>(std::floor(credit_));
    const auto perSecond = static_cast<std::size_t>(bytesPerSecond_);
    // At 960 bytes a second, with 950 bytes written in the last second, 10 more are allowed. With
    // 960 or more written, none are allowed.
    const std::size_t byWindow = perSecond > lastSecondTotal_ ? perSecond - lastSecondTotal_ : 0;
    return std::min(byCredit, byWindow);
}

void BytePacer::recordWrite(Clock::time_point now, std::size_t count)
{
    if (count == 0)
        return;
    refill(now);
    // The count may exceed the credit, so the credit is clamped at zero.
    credit_ = std::max(0.0, credit_ - static_cast<double>(count));
    lastSecond_.push_back({now, count});
    lastSecondTotal_ += count;
}

} // namespace boardsim
