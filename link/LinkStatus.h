#pragma once

#include <QString>

// What the status bar's indicator tells about the serial link.
struct LinkStatus {
    enum class State {
        NoPort,      // nothing open: the probe found no port
        Open,        // open on `port` / `device`
        OpenFailed,  // opening `port` failed for `reason`
        Lost,        // `port` was open and its device went away for `reason`
    };
    State state = State::NoPort;
    int port = 0;
    QString device;
    QString reason;
    bool reconnected = false; // Open again after Lost, on its own
    bool outputBlocked = false; // Open, but the device takes no output

    QString text() const;
};
