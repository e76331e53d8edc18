/*
 * Turns SIGINT and SIGTERM into a readable self-pipe: install() makes the pipe and handlers, the
 * handler records the signal and writes one byte, and callers poll fd() and check stopRequested().
 */
#include "board_sim/StopSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>

namespace boardsim {

namespace {

int pipeEnds[2] = {-1, -1};
volatile std::sig_atomic_t stopSignal = 0;

extern "C" void onStopSignal(int signal)
{
    // The flag is set before the byte goes out, so whoever wakes on the pipe already sees
    // stopRequested() true.
    stopSignal = signal;
    const char byte = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(pipeEnds[1], &byte, 1);
}

} // namespace

bool StopSignals::install()
{
    if (::pipe(pipeEnds) != 0)
        return false;
    // Non-blocking, so the handler never stalls on a full pipe; close-on-exec keeps both ends out
    // of child processes.
    for (const int end : pipeEnds) {
        ::fcntl(end, F_SETFL, ::fcntl(end, F_GETFL) | O_NONBLOCK);
        ::fcntl(end, F_SETFD, FD_CLOEXEC);
    }
    struct sigaction action { };
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    // A device that goes away must not kill the simulator through SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    return true;
}

int StopSignals::fd() const
{
    return pipeEnds[0];
}

bool StopSignals::stopRequested() const
{
    return stopSignal != 0;
}

} // namespace boardsim
