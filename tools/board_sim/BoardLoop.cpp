#include "board_sim/BoardLoop.h"

#include "board_sim/BytePacer.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <variant>

namespace boardsim {

namespace {

using namespace std::chrono_literals;

// Paced mode: how long to sleep between bursts while bytes wait for the line.
constexpr auto kBurstInterval = 10ms;
// How often to look again for a reader while nobody has the line open.
constexpr auto kNoReaderInterval = 100ms;
// Paced mode: a reader that takes nothing for this much output loses it.
constexpr std::size_t kMaxBacklog = 2 * BytePacer::kBytesPerSecond;
// Fast mode: how much to generate before writing.
constexpr std::size_t kFastChunk = 4096;
constexpr auto kFastGenerationStep = 100ms;

std::chrono::milliseconds ceilToMillis(SimTime t)
{
    return std::chrono::ceil<std::chrono::milliseconds>(t);
}

} // namespace

BoardLoop::BoardLoop(SerialLine& line, BoardGenerator& board, const StopSignals& stop, const SimOptions& options,
                     std::FILE* commandLog)
    : line_(line)
    , board_(board)
    , stop_(stop)
    , options_(options)
    , commandLog_(commandLog)
{
}

bool BoardLoop::run()
{
    start_ = Clock::now();
    if (options_.fast)
        runFast();
    else
        runPaced();
    return failure_.empty();
}

bool BoardLoop::finished() const
{
    if (stop_.stopRequested() || !failure_.empty())
        return true;
    if (options_.byteLimit && bytesWritten_ >= *options_.byteLimit)
        return true;
    if (options_.seconds && std::chrono::duration<double>(Clock::now() - start_).count() >= *options_.seconds)
        return true;
    return false;
}

std::size_t BoardLoop::bytesStillAllowed() const
{
    if (!options_.byteLimit)
        return std::numeric_limits<std::size_t>::max();
    return static_cast<std::size_t>(*options_.byteLimit - bytesWritten_);
}

bool BoardLoop::checkReader()
{
    const bool attached = line_.readerAttached();
    if (attached && !readerAttached_)
        board_.readerJoined();
    if (!attached) {
        // Whoever joins next starts with a fresh decoder and a fresh command
        // stream: nothing kept from before may reach them.
        dropPending();
        parser_ = CommandParser{};
    }
    readerAttached_ = attached;
    return attached;
}

void BoardLoop::dropPending()
{
    if (pending_.empty())
        return;
    pending_.clear();
    board_.forgetDecoderState();
}

void BoardLoop::runPaced()
{
    BytePacer pacer(start_);
    while (!finished()) {
        const auto now = Clock::now();
        const auto simNow = std::chrono::duration_cast<SimTime>(now - start_);
        const bool attached = checkReader();
        board_.generateUntil(simNow, pending_);

        auto timeout = std::chrono::milliseconds(kNoReaderInterval);
        if (!attached) {
            dropPending();
        } else {
            const std::size_t most = std::min(pacer.allowance(now), bytesStillAllowed());
            pacer.recordWrite(now, writePending(most));
            if (pending_.size() > kMaxBacklog)
                dropPending();
            if (!pending_.empty())
                timeout = kBurstInterval;
            else
                timeout = std::clamp(ceilToMillis(board_.nextDue() - simNow), 1ms, kNoReaderInterval);
        }
        if (finished())
            break;
        waitForLine(attached ? POLLIN : 0, timeout);
    }
}

void BoardLoop::runFast()
{
    while (!finished()) {
        if (!checkReader()) {
            waitForLine(0, kNoReaderInterval);
            continue;
        }
        while (pending_.size() < kFastChunk)
            board_.generateUntil(board_.now() + kFastGenerationStep, pending_);
        const std::size_t wanted = std::min(pending_.size(), bytesStillAllowed());
        const std::size_t written = writePending(wanted);
        if (finished())
            break;
        // A full line: wait for room (or commands); otherwise only look for commands.
        if (written < wanted)
            waitForLine(POLLIN | POLLOUT, kNoReaderInterval);
        else
            waitForLine(POLLIN, 0ms);
    }
}

void BoardLoop::waitForLine(short events, std::chrono::milliseconds timeout)
{
    if (options_.seconds) {
        const auto left
            = std::chrono::duration<double>(*options_.seconds) - std::chrono::duration<double>(Clock::now() - start_);
        timeout = std::min(timeout, std::max(0ms, std::chrono::ceil<std::chrono::milliseconds>(left)));
    }
    pollfd fds[2] = {{stop_.fd(), POLLIN, 0}, {line_.fd(), events, 0}};
    // Without events the line is left out: a hung-up master would wake poll at once.
    const nfds_t count = events ? 2 : 1;
    const int ready = ::poll(fds, count, static_cast<int>(timeout.count()));
    if (ready > 0 && count == 2 && (fds[1].revents & POLLIN))
        readCommands();
}

void BoardLoop::readCommands()
{
    char buffer[256];
    for (;;) {
        const ssize_t n = ::read(line_.fd(), buffer, sizeof buffer);
        if (n <= 0)
            return; // nothing more now, or the reader has gone (noticed next round)
        for (const ParsedItem& item : parser_.feed(std::string_view(buffer, static_cast<std::size_t>(n)))) {
            std::fprintf(commandLog_, "%s\n", describe(item).c_str());
            std::fflush(commandLog_);
            if (const auto* command = std::get_if<Command>(&item))
                board_.handle(*command);
        }
    }
}

std::size_t BoardLoop::writePending(std::size_t most)
{
    most = std::min(most, pending_.size());
    if (most == 0)
        return 0;
    const ssize_t n = ::write(line_.fd(), pending_.data(), most);
    if (n < 0) {
        // Full, interrupted, or (EIO) a pseudo-terminal's reader just left.
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR && errno != EIO)
            failure_ = std::string("writing to the line failed: ") + std::strerror(errno);
        return 0;
    }
    const auto written = static_cast<std::size_t>(n);
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(written));
    bytesWritten_ += written;
    return written;
}

} // namespace boardsim
