#pragma once
// Holds the output to the byte rate of the serial line, as a UART would: a
// byte takes 1/960 s at 9600 baud 8-N-1. Credit builds up at that rate but
// only to the size of a small FIFO, so bytes that were due while the loop
// slept go out as one short burst. On top of that, no second ever sees more
// than the rate's worth of bytes, however late the loop wakes.

#include <chrono>
#include <cstddef>
#include <deque>

namespace boardsim {

class BytePacer {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr int kBytesPerSecond = 960;
    static constexpr int kFifoBytes = 16;

    BytePacer(Clock::time_point start, int bytesPerSecond = kBytesPerSecond, int fifoBytes = kFifoBytes);

    // How many bytes may be written at `now`.
    std::size_t allowance(Clock::time_point now);
    void recordWrite(Clock::time_point now, std::size_t count);

private:
    void refill(Clock::time_point now);
    void forgetOldWrites(Clock::time_point now);

    int bytesPerSecond_;
    double fifoBytes_;
    double credit_;
    Clock::time_point lastRefill_;
    struct Write {
        Clock::time_point at;
        std::size_t count;
    };
    std::deque<Write> lastSecond_;
    std::size_t lastSecondTotal_ = 0;
};

} // namespace boardsim
