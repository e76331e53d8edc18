#pragma once
// Plays the board on the master side of a pseudo-terminal from a thread of
// its own: writes each burst at its moment, and notes how far behind its
// schedule it fell. A pseudo-terminal never drops bytes; it makes the writer
// wait instead, so a reader that cannot keep up shows as lag here.

#include "bench/BenchStreams.h"
#include "tests/support/PtyPair.h"

#include <atomic>
#include <thread>
#include <vector>

class PacedPtyWriter {
public:
    PacedPtyWriter(PtyPair& pty, std::vector<benchstreams::Burst> bursts);
    ~PacedPtyWriter();
    PacedPtyWriter(const PacedPtyWriter&) = delete;
    PacedPtyWriter& operator=(const PacedPtyWriter&) = delete;

    void start();
    void join();

    qint64 bytesWritten() const { return written_.load(); }
    // The most any burst left later than planned, in milliseconds.
    double maxLagMs() const { return maxLagMs_.load(); }
    bool failed() const { return failed_.load(); }
    // CPU time the writing thread used, once it has finished: the benchmark
    // takes it off the process's figure, which is meant to be the program's.
    double cpuSeconds() const { return cpuSeconds_.load(); }

private:
    void run();

    PtyPair& pty_;
    const std::vector<benchstreams::Burst> bursts_;
    std::thread thread_;
    std::atomic<qint64> written_{0};
    std::atomic<double> maxLagMs_{0};
    std::atomic<bool> failed_{false};
    std::atomic<double> cpuSeconds_{0};
};
