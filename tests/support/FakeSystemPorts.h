#pragma once
// The system's serial ports as a test makes them up.

#include "link/SystemPorts.h"

#include <memory>

class FakeSystemPorts final : public SystemPorts {
public:
    QList<SystemPortInfo> list() const override
    {
        QList<SystemPortInfo> sorted = *ports_;
        sortSystemPorts(sorted);
        return sorted;
    }
    // The list the test changes while the program holds this object.
    std::shared_ptr<QList<SystemPortInfo>> ports() const { return ports_; }

private:
    std::shared_ptr<QList<SystemPortInfo>> ports_ = std::make_shared<QList<SystemPortInfo>>();
};

// A USB adapter at /fake/ttyUSB<n> with a stable path /fake/by-id/<serial>.
inline SystemPortInfo fakeUsbPort(int n, const QString& serial = {})
{
    SystemPortInfo port;
    port.name = QStringLiteral("ttyUSB%1").arg(n);
    port.device = QStringLiteral("/fake/") + port.name;
    port.description = QStringLiteral("FT232R USB UART");
    port.usb = true;
    if (!serial.isEmpty())
        port.byIdPath = QStringLiteral("/fake/by-id/usb-FTDI_FT232R_USB_UART_%1-if00-port0").arg(serial);
    return port;
}
