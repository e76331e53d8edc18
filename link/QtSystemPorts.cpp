/*
 * Builds the port list from QSerialPortInfo's available ports, looks up a stable by-id path for
 * each USB adapter, then sorts the list with sortSystemPorts.
 */
#include "link/QtSystemPorts.h"

#include "link/SerialById.h"

#include <QSerialPortInfo>

QList<SystemPortInfo> QtSystemPorts::list() const
{
    QList<SystemPortInfo> ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        SystemPortInfo port;
        port.device = info.systemLocation();
        port.name = info.portName();
        port.description = info.description();
        // USB adapters carry the vendor id of their chip.
        port.usb = info.hasVendorIdentifier();
        // Only USB entries get a lookup; the others keep an empty byIdPath, so openPath() falls
        // back to the device.
        if (port.usb)
            port.byIdPath = serialByIdPath(port.device);
        ports.append(port);
    }
    sortSystemPorts(ports);
    return ports;
}
