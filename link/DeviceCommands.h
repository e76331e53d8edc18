#pragma once
// The commands the program sends to the board, and the label cycles of the
// buttons that send them. No command is acknowledged: write and move on.

#include "protocol/CommandTexts.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <string_view>

class SerialPort;

inline QByteArray commandBytes(std::string_view text)
{
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

// What a click does: the label's new text and the command to send.
struct LabelStep {
    QString label;
    QByteArray command;
};

// Sample Rate: 100 -> 150 -> 60 -> 100, by exact text of the Flow label.
LabelStep nextFlowStep(const QString& flowLabel);
// Graph Speed: 50 <-> 25, by exact text of the Speed label.
LabelStep nextSpeedStep(const QString& speedLabel);
// A compensation list's choice: the prefix and the first character of the item.
QByteArray compensationCommand(char prefix, const QString& itemText);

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
