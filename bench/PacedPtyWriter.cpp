/*
 * Runs on its own thread, sleeping until each burst's time measured from the start and writing it
 * to the pseudo-terminal. Along the way it records bytes written, the worst lateness, and whether
 * a write failed. At exit it stores the thread's CPU time; all of these are read from another
 * thread through atomics.
 */
#include "bench/PacedPtyWriter.h"

#include <chrono>
#include <ctime>

PacedPtyWriter::PacedPtyWriter(PtyPair& pty, std::vector<benchstreams::Burst> bursts)
    : pty_(pty)
    , bursts_(std::move(bursts))
{
}

PacedPtyWriter::~PacedPtyWriter()
{
    // Joins so the thread never outlives the members run() uses.
    join();
}

void PacedPtyWriter::start()
{
    // Call once: assigning to a std::thread that is still joinable terminates the program.
    thread_ = std::thread([this] { run(); });
}

void PacedPtyWriter::join()
{
    if (thread_.joinable())
        thread_.join();
}

void PacedPtyWriter::run()
{
    // Its destructor records the CPU time on both exits, including the return after a failed
    // write.
    struct NoteCpu {
        std::atomic<double>& into;
        ~NoteCpu()
        {
            timespec t{};
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
            into = static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
        }
    } noteCpu{cpuSeconds_};
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    for (const benchstreams::Burst& burst : bursts_) {
        const auto due
            = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(burst.atSeconds));
        std::this_thread::sleep_until(due);
        if (!pty_.write(burst.bytes)) {
            failed_ = true;
            return;
        }
        written_ += burst.bytes.size();
        const double lag = std::chrono::duration<double, std::milli>(Clock::now() - due).count();
        // Only this thread stores to it, so the separate load and store cannot lose a larger
        // value.
        if (lag > maxLagMs_.load())
            maxLagMs_ = lag;
    }
}
