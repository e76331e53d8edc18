#pragma once
// A serial adapter that can be pulled and plugged in again, made of
// pseudo-terminals: the program is pointed at a fixed path (a symbolic link,
// like a /dev/serial/by-id name), each plug-in is a new terminal pair behind
// it, and pulling it hangs up the terminal and removes the path.

#include "tests/support/PtyPair.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

class PluggableDevice {
public:
    PluggableDevice();

    bool isValid() const { return dir_.isValid(); }
    // The path the program opens.
    QString path() const { return path_; }

    // A new terminal pair appears behind the path. Returns false on failure.
    bool plug();
    // The board's side closes and the path disappears.
    void unplug();

    // The board's side of the current pair; null while unplugged.
    PtyPair* board() const { return pty_.get(); }

private:
    QTemporaryDir dir_;
    QString path_;
    std::unique_ptr<PtyPair> pty_;
};
