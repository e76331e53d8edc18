#include "link/DeviceCommands.h"

#include "link/SerialError.h"
#include "link/SerialPort.h"

#include <utility>

DeviceCommands::DeviceCommands(SerialPort& port)
    : port_(port)
{
    wentOut_ = QObject::connect(&port_, &SerialPort::wentOut, [this](const QByteArray& bytes) { onWentOut(bytes); });
}

DeviceCommands::~DeviceCommands()
{
    QObject::disconnect(wentOut_);
}

void DeviceCommands::onWentOut(const QByteArray& bytes)
{
    if (sending_)
        sentNow_.append(bytes);
    else
        tellSent(bytes);
}

bool DeviceCommands::SendCommand(QByteArrayView text)
{
    if (!port_.PortOpen())
        return false;
    // Told as one record once the loop is done: the part that went out at
    // once, usually all of it.
    sending_ = true;
    sentNow_.clear();
    bool ok = true;
    try {
        for (qsizetype i = 0; i < text.size(); ++i)
            port_.Output(text.sliced(i, 1));
    } catch (const SerialError&) {
        // The device failed under us; the port reports the loss on its own.
        ok = false;
    }
    sending_ = false;
    tellSent(std::exchange(sentNow_, QByteArray()));
    return ok;
}
