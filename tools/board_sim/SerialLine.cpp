/*
 * Provides the simulator's end of the serial line: either a new pseudo-terminal with a symbolic
 * link to its terminal side, or an existing device. Both are set to raw 9600 8-N-1. On a
 * pseudo-terminal, readerAttached() watches the master for a hang-up and waitUntilRead() watches
 * the terminal's input queue. On a device, waitUntilRead() drains the output. The destructor
 * removes the link before closing the descriptor.
 */
#include "board_sim/SerialLine.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace boardsim {

namespace {

std::string systemError(const std::string& what)
{
    return what + ": " + std::strerror(errno);
}

// 9600 baud, 8 data bits, no parity, 1 stop bit, no flow control, and no
// processing of any byte in either direction.
bool setRaw9600(int fd, std::string& error)
{
    termios t{};
    if (::tcgetattr(fd, &t) != 0) {
        error = systemError("not a serial line");
        return false;
    }
    // Clearing these stops CR/LF translation, software flow control, parity checking, stripping of
    // the eighth bit and special handling of breaks.
    t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY
                                        | INPCK);
    t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB);
#ifdef CRTSCTS
    t.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
#endif
    t.c_cflag |= CS8 | CREAD | CLOCAL;
    // A read returns as soon as one byte is there, with no inter-byte timer.
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    if (::cfsetispeed(&t, B9600) != 0 || ::cfsetospeed(&t, B9600) != 0 || ::tcsetattr(fd, TCSANOW, &t) != 0) {
        error = systemError("cannot set the line to 9600 8-N-1 raw");
        return false;
    }
    return true;
}

} // namespace

SerialLine::SerialLine(int fd, bool isPty, std::string terminalPath)
    : fd_(fd)
    , isPty_(isPty)
    , terminalPath_(std::move(terminalPath))
{
}

SerialLine::~SerialLine()
{
    // The link goes first, so it never points at a pseudo-terminal that has already been released.
    link_.reset();
    if (fd_ >= 0)
        ::close(fd_);
}

std::unique_ptr<SerialLine> SerialLine::createPty(const std::string& linkPath, std::string& error)
{
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0) {
        error = systemError("cannot create a pseudo-terminal");
        return nullptr;
    }
    // The line owns the master from here on, so any early return below closes it through the
    // destructor.
    std::unique_ptr<SerialLine> line(new SerialLine(master, true, {}));
    if (::grantpt(master) != 0 || ::unlockpt(master) != 0) {
        error = systemError("cannot unlock the pseudo-terminal");
        return nullptr;
    }
    const char* name = ::ptsname(master);
    if (!name) {
        error = systemError("cannot name the pseudo-terminal");
        return nullptr;
    }
    line->terminalPath_ = name;

    // Set the terminal's line mode through a short-lived open of it. Closing
    // it again matters: while no one has the terminal open the master reports
    // a hang-up, which is how the simulator knows nobody is listening.
    const int terminal = ::open(name, O_RDWR | O_NOCTTY);
    if (terminal < 0) {
        error = systemError(std::string("cannot open ") + name);
        return nullptr;
    }
    const bool raw = setRaw9600(terminal, error);
    ::close(terminal);
    if (!raw)
        return nullptr;

    // Non-blocking, so reading or writing on the master never stalls the simulator's loop.
    if (::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK) != 0) {
        error = systemError("cannot make the pseudo-terminal non-blocking");
        return nullptr;
    }
    // create() fills in the error text when it fails.
    line->link_ = OwnedSymlink::create(linkPath, name, error);
    if (!line->link_)
        return nullptr;
    return line;
}

std::unique_ptr<SerialLine> SerialLine::openDevice(const std::string& devicePath, std::string& error)
{
    // O_NONBLOCK keeps the open and later reads from waiting on the line.
    const int fd = ::open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        error = systemError("cannot open " + devicePath);
        return nullptr;
    }
    std::unique_ptr<SerialLine> line(new SerialLine(fd, false, devicePath));
    if (!setRaw9600(fd, error)) {
        error = devicePath + ": " + error;
        return nullptr;
    }
    ::tcflush(fd, TCIOFLUSH);
    return line;
}

bool SerialLine::readerAttached() const
{
    // A real device gives no hang-up signal here, so a reader is assumed.
    if (!isPty_)
        return true;
    pollfd p{fd_, 0, 0};
    if (::poll(&p, 1, 0) < 0)
        return false;
    // POLLHUP is reported even with no events requested.
    return (p.revents & POLLHUP) == 0;
}

void SerialLine::waitUntilRead(std::chrono::milliseconds limit) const
{
    using namespace std::chrono_literals;
    // tcdrain waits until the written output has been transmitted.
    if (!isPty_) {
        ::tcdrain(fd_);
        return;
    }
    if (!readerAttached())
        return;
    // The master cannot see the terminal's input queue; a second descriptor
    // on the terminal can. Bytes just written take a moment to reach that queue.
    const int terminal = ::open(terminalPath_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (terminal < 0)
        return;
    constexpr auto step = 10ms;
    // After a first 30 ms, the queue is checked every 10 ms until it is empty, the ioctl fails or
    // the limit is reached. With a 100 ms limit there are at most 7 checks, about 100 ms in all.
    std::this_thread::sleep_for(3 * step);
    for (auto waited = 3 * step; waited < limit; waited += step) {
        int unread = 0;
        if (::ioctl(terminal, FIONREAD, &unread) != 0 || unread == 0)
            break;
        std::this_thread::sleep_for(step);
    }
    ::close(terminal);
}

std::string SerialLine::where() const
{
    // Gives "link -> terminal" for a pseudo-terminal, and the path alone otherwise.
    if (link_)
        return link_->path() + " -> " + terminalPath_;
    return terminalPath_;
}

} // namespace boardsim
