#pragma once
// Random bytes poured into the board's side of a pseudo-terminal from a
// thread of their own, as fast as the program takes them, while the test's
// main thread runs the window's event loop.

#include <QtGlobal>

#include <atomic>
#include <thread>

class NoiseWriter {
public:
    // Should the window never let the test see enough, the writer stops on
    // its own after this long, so the test fails on what it saw instead of
    // hanging.
    static constexpr int kGiveUpMs = 90000;

    NoiseWriter(int fd, quint32 seed);
    ~NoiseWriter();
    NoiseWriter(const NoiseWriter&) = delete;
    NoiseWriter& operator=(const NoiseWriter&) = delete;

    // Writes at least `minimum` bytes, and goes on until allowFinish().
    void start(qint64 minimum);
    void allowFinish(bool allow) { mayFinish_ = allow; }
    void stop();

    bool finished() const { return finished_; }
    bool failed() const { return failed_; }
    qint64 written() const { return written_; }

private:
    void run();
    bool writeAll(const char* data, qsizetype size);

    int fd_;
    quint32 seed_;
    qint64 minimum_ = 0;
    std::thread thread_;
    std::atomic<qint64> written_{0};
    std::atomic<bool> mayFinish_{false};
    std::atomic<bool> stop_{false};
    std::atomic<bool> failed_{false};
    std::atomic<bool> finished_{false};
};
