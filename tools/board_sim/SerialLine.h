#pragma once
// The simulator's end of the serial line: either the master side of a
// pseudo-terminal it creates (with a symbolic link to the terminal for the
// program to open), or an existing serial device. Either way the line is
// set to 9600 baud, 8-N-1, raw, and the descriptor is non-blocking.

#include "board_sim/OwnedSymlink.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace boardsim {

class SerialLine {
public:
    // On failure these return null and say why in `error`.
    static std::unique_ptr<SerialLine> createPty(const std::string& linkPath, std::string& error);
    static std::unique_ptr<SerialLine> openDevice(const std::string& devicePath, std::string& error);

    SerialLine(const SerialLine&) = delete;
    SerialLine& operator=(const SerialLine&) = delete;
    ~SerialLine();

    int fd() const { return fd_; }

    // Whether anyone has the other end open. A pseudo-terminal knows (its
    // master hangs up while no one has the terminal open); a device cannot
    // tell, so it always says yes.
    bool readerAttached() const;

    // Waits (at most `limit`) until the reader has taken every byte written
    // so far. Closing a pseudo-terminal's master throws away what its reader
    // has not read yet, so a run that ends on its own calls this first.
    void waitUntilRead(std::chrono::milliseconds limit) const;

    // Where the line is, for the start-up message: "LINK -> /dev/pts/N" or
    // the device path.
    std::string where() const;

private:
    SerialLine(int fd, bool isPty, std::string terminalPath);

    int fd_;
    bool isPty_;
    std::string terminalPath_;
    std::optional<OwnedSymlink> link_;
};

} // namespace boardsim
