#pragma once

#include <QString>
#include <QStringList>

// What the status bar's indicator tells about the board's link: a serial
// port, a serial device server reached over the network, or a capture
// played back in the board's place.
struct LinkStatus {
    enum class State {
        NoPort, // nothing open; `reasons` tells why, when a probe found nothing
        Open, // open on `port` / `device`
        OpenFailed, // opening `port` failed for `reason`
        Lost, // `port` was open and its device went away for `reason`
        Opening, // a network link waits for its server to answer
        Replaying, // a capture plays back: `device` is its path, `name` its file's name
        ReplayEnded, // the capture has played to its end, or to `damageAt`
    };
    State state = State::NoPort;
    // 1..8 for COM1 to COM8; 0 for a device opened by its path, which
    // `name` then names (ttyUSB0).
    int port = 0;
    QString name;
    QString device;
    QString reason;
    QStringList reasons; // NoPort: why each port could not be opened
    bool reconnected = false; // Open again after Lost, on its own
    bool outputBlocked = false; // Open, but the device takes no output
    // Open, but something about it the operator should know ("the server
    // accepted the connection and has sent nothing").
    QString note;
    // ReplayEnded: the byte of the capture where damage stopped the replay
    // (why: `reason`); -1 when it played to its end.
    qint64 damageAt = -1;

    friend bool operator==(const LinkStatus&, const LinkStatus&) = default;

    // "COM2" or the device's name.
    QString who() const;
    QString text() const;
};
