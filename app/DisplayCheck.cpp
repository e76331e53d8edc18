/*
 * Finds out, before any QApplication exists, whether the display Qt would use really answers, so a
 * dead or silent X or Wayland server does not leave the program waiting for ever.
 * displayAvailable() picks X, Wayland or neither from the platform named in the environment or
 * arguments, then probes the socket or TCP port the display names. DisplayStartGuard catches Qt's
 * messages while it lives, through file-wide state it shares with holdMessage(). A fatal message
 * prints the guard's one line and ends the process with its status, and the other messages are
 * printed only when the guard ends.
 */
#include "app/DisplayCheck.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace {

bool isSet(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

#if defined(Q_OS_UNIX)

// Connects to a local socket; `abstract`: in the abstract namespace (Linux).
bool unixSocketAnswers(const std::string& path, bool abstract)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // An abstract name starts with a NUL byte in sun_path, so the name is copied one byte in. The
    // size check leaves room for that byte, or for a path's terminating NUL.
    const std::size_t offset = abstract ? 1 : 0;
    if (path.empty() || path.size() + offset >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path + offset, path.data(), path.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    // An abstract address is counted exactly, with its leading NUL and no terminator, while a path
    // adds 1 for the NUL left by the zeroed address. For "/tmp/.X11-unix/X0" (17 bytes) as an
    // abstract name, that is offsetof + 1 + 17.
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size()
                                               + (abstract ? 0 : 1));
    const bool answered = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0;
    ::close(fd);
    return answered;
}

// A Wayland compositor answers a client's first request: a sync on the
// display object (wl_display, object 1, request 0, a new callback object 2)
// gets its "done" event back at once. A socket whose owner takes the
// connection and never answers would leave Qt waiting for ever; after
// `timeoutMs` it counts as no display.
bool waylandSocketAnswers(const std::string& path, int timeoutMs)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.data(), path.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    bool answered = false;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        // Wayland's wire header puts the message size in the upper 16 bits and the opcode in the
        // lower ones. 12 is the three 32-bit words of this request.
        const std::uint32_t sync[3] = {1, (12u << 16) | 0u, 2};
        // MSG_NOSIGNAL makes a peer that has already closed return an error rather than raise
        // SIGPIPE.
        if (::send(fd, sync, sizeof sync, MSG_NOSIGNAL) == ssize_t(sizeof sync)) {
            pollfd wait{fd, POLLIN, 0};
            char reply[64];
            // Any reply bytes within the timeout count as an answer. MSG_DONTWAIT keeps recv from
            // blocking if poll's readiness turns out empty.
            answered = ::poll(&wait, 1, timeoutMs) == 1 && ::recv(fd, reply, sizeof reply, MSG_DONTWAIT) > 0;
        }
    }
    ::close(fd);
    return answered;
}

bool tcpAnswers(const std::string& host, int port, int timeoutMs)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0)
        return false;
    bool answered = false;
    // Tries each resolved address in turn and stops at the first that connects.
    for (addrinfo* a = found; a && !answered; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype, a->ai_protocol);
        if (fd < 0)
            continue;
        // Not waiting longer than timeoutMs for a host far away.
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0) {
            answered = true;
        } else if (errno == EINPROGRESS) {
            // A non-blocking connect still in progress has finished once the socket is writable.
            // SO_ERROR then tells whether it succeeded.
            pollfd wait{fd, POLLOUT, 0};
            int error = 0;
            socklen_t size = sizeof error;
            answered = ::poll(&wait, 1, timeoutMs) == 1 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0
                && error == 0;
        }
        ::close(fd);
    }
    ::freeaddrinfo(found);
    return answered;
}

#endif

// Set by DisplayStartGuard and read by holdMessage(). The line and status are file-wide, so a
// newer guard replaces them for any guard still alive.
QList<QByteArray> heldMessages;
const char* failureLine = "";
int failureStatus = 1;

// Non-fatal messages are kept in the order they came. std::_Exit ends the process without
// destructors or atexit handlers, so only failureLine reaches the terminal.
void holdMessage(QtMsgType type, const QMessageLogContext& /*context*/, const QString& message)
{
    if (type == QtFatalMsg) {
        std::fputs(failureLine, stderr);
        std::fputc('\n', stderr);
        std::fflush(stderr);
        std::_Exit(failureStatus);
    }
    heldMessages.append(message.toLocal8Bit());
}

} // namespace

// ":0" or "unix:0" tries the abstract socket, then the filesystem one, at /tmp/.X11-unix/X0.
// "host:1.0" drops the screen and connects to TCP port 6001. The five-digit limit keeps std::stoi
// in range. Off Unix the display is taken as answering.
bool xDisplayAnswers(const char* display, int timeoutMs)
{
#if defined(Q_OS_UNIX)
    // [host]:number[.screen]; "unix" or no host is this machine's socket.
    const std::string_view name(display ? display : "");
    const std::size_t colon = name.rfind(':');
    if (colon == std::string_view::npos)
        return false;
    std::string host(name.substr(0, colon));
    std::string_view rest = name.substr(colon + 1);
    if (const std::size_t dot = rest.find('.'); dot != std::string_view::npos)
        rest = rest.substr(0, dot);
    if (rest.empty() || rest.find_first_not_of("0123456789") != std::string_view::npos || rest.size() > 5)
        return false;
    const int number = std::stoi(std::string(rest));
    if (host.starts_with('/')) // the socket's own path
        return unixSocketAnswers(host, false);
    if (host.empty() || host == "unix") {
        const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
        return unixSocketAnswers(path, true) || unixSocketAnswers(path, false);
    }
    return tcpAnswers(host, 6000 + number, timeoutMs);
#else
    Q_UNUSED(display);
    Q_UNUSED(timeoutMs);
    return true;
#endif
}

// A relative name is looked for under the runtime directory: "wayland-0" becomes runtimeDir +
// "/wayland-0". Without a runtime directory, it counts as no display.
bool waylandDisplayAnswers(const char* wayland, const char* runtimeDir, int timeoutMs)
{
#if defined(Q_OS_UNIX)
    const std::string name(wayland ? wayland : "");
    if (name.empty())
        return false;
    if (name.starts_with('/'))
        return waylandSocketAnswers(name, timeoutMs);
    if (!runtimeDir || !*runtimeDir)
        return false;
    return waylandSocketAnswers(std::string(runtimeDir) + '/' + name, timeoutMs);
#else
    Q_UNUSED(wayland);
    Q_UNUSED(runtimeDir);
    Q_UNUSED(timeoutMs);
    return true;
#endif
}

bool displayAvailable(int argc, char** argv)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS) && !defined(Q_OS_ANDROID)
    std::string_view platform;
    if (const char* env = std::getenv("QT_QPA_PLATFORM"))
        platform = env;
    // The last -platform or --platform argument overrides QT_QPA_PLATFORM. The bound stops before
    // an option with no value.
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            platform = argv[i + 1];
    }
    // A platform of its own (offscreen, minimal, vnc, eglfs…) needs no display server.
    if (!platform.empty() && !platform.starts_with("xcb") && !platform.starts_with("wayland"))
        return true;
    const auto x = [] { return isSet("DISPLAY") && xDisplayAnswers(std::getenv("DISPLAY")); };
    const auto wayland = [] {
        return isSet("WAYLAND_DISPLAY")
            && waylandDisplayAnswers(std::getenv("WAYLAND_DISPLAY"), std::getenv("XDG_RUNTIME_DIR"));
    };
    // A named xcb or wayland platform is judged by its own display only. With none named, Wayland
    // is tried first, then X.
    if (platform.starts_with("xcb"))
        return x();
    if (platform.starts_with("wayland"))
        return wayland();
    if (wayland())
        return true;
    if (!x())
        return false;
    // Qt may still choose the Wayland display that did not answer (in a
    // Wayland session) and wait there for ever: the X display it is.
    if (platform.empty() && isSet("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    return true;
#else
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    return true;
#endif
}

// Clears what an earlier guard held, then keeps the handler it replaces so it can be put back.
DisplayStartGuard::DisplayStartGuard(const char* line, int status)
{
    failureLine = line;
    failureStatus = status;
    heldMessages.clear();
    previous_ = qInstallMessageHandler(holdMessage);
}

DisplayStartGuard::~DisplayStartGuard()
{
    // The previous handler is restored first. std::exchange empties the list, so each held message
    // is printed to stderr once, in order.
    qInstallMessageHandler(previous_);
    const QList<QByteArray> held = std::exchange(heldMessages, {});
    for (const QByteArray& message : held) {
        std::fputs(message.constData(), stderr);
        std::fputc('\n', stderr);
    }
}
