#pragma once
// Turns SIGINT and SIGTERM into a readable pipe, so the poll loop wakes up at
// once and the simulator can stop cleanly (and remove its link).

namespace boardsim {

class StopSignals {
public:
    // Installs the handlers; returns false if the pipe could not be made.
    bool install();

    // Becomes readable once a stop signal has arrived.
    int fd() const;
    bool stopRequested() const;
};

} // namespace boardsim
