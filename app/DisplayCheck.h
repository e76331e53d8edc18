#pragma once
// Whether the window can have a display, decided from the environment and
// the command line before QApplication exists (Qt itself would abort, with
// advice to reinstall the program).

#include <QtGlobal>

// False when the program would certainly find no display: on X11 or Wayland
// systems with neither DISPLAY nor WAYLAND_DISPLAY set and no other platform
// chosen (QT_QPA_PLATFORM or -platform, e.g. offscreen), or when the display
// named is set but nothing answers there (an X server that has gone, a
// Wayland compositor that has ended: no one takes a connection on its
// socket; one that takes it and does not answer within two seconds). Where
// the Wayland display does not answer but an X display does, and no
// platform was chosen, it chooses X (QT_QPA_PLATFORM=xcb).
bool displayAvailable(int argc, char** argv);

// Whether a display server takes a connection at the X11 display `display`
// (":0", "unix:1.0", "host:10") or the Wayland display `wayland` (a socket
// name under `runtimeDir`, or a path). Waits at most `timeoutMs` for one
// across the network, or for the Wayland compositor's answer.
bool xDisplayAnswers(const char* display, int timeoutMs = 2000);
bool waylandDisplayAnswers(const char* wayland, const char* runtimeDir, int timeoutMs = 2000);

// Held while QApplication is made: should the platform still fail to start
// (a display that stops answering in between, one that takes the connection
// and then refuses us), the program says so in one line on stderr, `line`,
// and ends with `status` instead of Qt's abort. Qt's messages meanwhile are
// held back, and told as usual once the platform has started.
class DisplayStartGuard {
public:
    DisplayStartGuard(const char* line, int status);
    ~DisplayStartGuard();
    DisplayStartGuard(const DisplayStartGuard&) = delete;
    DisplayStartGuard& operator=(const DisplayStartGuard&) = delete;

private:
    QtMessageHandler previous_ = nullptr;
};
