#pragma once
// Writing the board's commands to the serial port, and telling what of them
// went out. No command is acknowledged: write and move on. The commands and
// the settings they set are in link/BoardSettings.h.

#include <QByteArray>
#include <QObject>

#include <functional>

class SerialPort;

class DeviceCommands {
public:
    explicit DeviceCommands(SerialPort& port);
    ~DeviceCommands();
    DeviceCommands(const DeviceCommands&) = delete;
    DeviceCommands& operator=(const DeviceCommands&) = delete;

    // Writes the command one character per write, in order. While no port is
    // open it writes nothing; returns whether the port took the command (it
    // may still wait in the output queue).
    bool SendCommand(QByteArrayView text);

    // Told of output when and as far as it went out to the device: a command
    // the device takes at once is told whole when sent; one that waits in the
    // output queue is told as the device takes it, part by part, and what
    // never went out (the device was lost first) is never told.
    using SentObserver = std::function<void(QByteArrayView written)>;
    void setSentObserver(SentObserver observer) { sentObserver_ = std::move(observer); }

private:
    void onWentOut(const QByteArray& bytes);
    void tellSent(QByteArrayView written) const
    {
        if (sentObserver_ && !written.isEmpty())
            sentObserver_(written);
    }

    SerialPort& port_;
    SentObserver sentObserver_;
    QMetaObject::Connection wentOut_;
    // While SendCommand runs: what went out of it so far, told as one.
    bool sending_ = false;
    QByteArray sentNow_;
};
