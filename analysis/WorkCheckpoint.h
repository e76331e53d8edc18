#pragma once
// Long analysis work that can be followed and stopped. A thread doing work
// for someone who waits (the Measurements panel's Measure) holds a
// WorkScope; the long loops of the analysis pass a checkpoint now and then,
// which tells how far they are and, when the work was cancelled, throws
// WorkCancelled out of the work. Where no scope is held (the command line,
// the tests) a checkpoint does nothing.

#include <atomic>
#include <cstddef>
#include <functional>

namespace analysis {

// Thrown by a checkpoint once the work is cancelled.
struct WorkCancelled {};

class WorkScope {
public:
    // `progress` gets the share done, 0 to 1, of all the work (its stages
    // together); it is called on the working thread.
    WorkScope(const std::atomic<bool>& cancel, std::function<void(double)> progress);
    ~WorkScope();
    WorkScope(const WorkScope&) = delete;
    WorkScope& operator=(const WorkScope&) = delete;

    // The work's `index`-th of `count` stages of about the same length
    // begins; its checkpoints count within it.
    static void stage(int index, int count);

private:
    friend void checkpoint(std::size_t, std::size_t);
    friend void stopIfCancelled();
    const std::atomic<bool>& cancel_;
    std::function<void(double)> progress_;
    int stage_ = 0;
    int stages_ = 1;
    double reported_ = 0;
    WorkScope* outer_ = nullptr;
};

// `done` of `total` of the loop at hand; throws WorkCancelled once the work
// is cancelled.
void checkpoint(std::size_t done, std::size_t total);

// Throws WorkCancelled once the work is cancelled; for long steps that do
// not know how far they are.
void stopIfCancelled();

// A checkpoint every 65 536 turns of a loop, for loops over samples.
inline void checkpointEvery(std::size_t done, std::size_t total)
{
    if ((done & 0xFFFF) == 0)
        checkpoint(done, total);
}

} // namespace analysis
