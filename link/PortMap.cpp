/*
 * Holds, for each port 1..8, an optional device name and a flag telling whether that name is still
 * the system's usual one. The constructor fills every slot from systemDevice and sets every flag;
 * empty() and setDevice clear flags, and port numbers outside 1..8 read as no device and are
 * ignored when set.
 */
#include "link/PortMap.h"

#include <QtGlobal>

PortMap::PortMap()
{
    for (int k = 1; k <= kPortCount; ++k)
        devices_[static_cast<std::size_t>(k - 1)] = systemDevice(k);
    systemDefault_.fill(true);
}

PortMap PortMap::empty()
{
    PortMap map;
    map.devices_.fill(std::nullopt);
    map.systemDefault_.fill(false);
    return map;
}

std::optional<QString> PortMap::device(int port) const
{
    if (port < 1 || port > kPortCount)
        return std::nullopt;
    return devices_[static_cast<std::size_t>(port - 1)];
}

void PortMap::setDevice(int port, const std::optional<QString>& device)
{
    if (port < 1 || port > kPortCount)
        return;
    systemDefault_[static_cast<std::size_t>(port - 1)] = false;
    auto& slot = devices_[static_cast<std::size_t>(port - 1)];
    if (device && !device->isEmpty())
        slot = *device;
    else
        slot.reset();
}

bool PortMap::isSystemDefault(int port) const
{
    return port >= 1 && port <= kPortCount && systemDefault_[static_cast<std::size_t>(port - 1)];
}

QString PortMap::systemDevice(int port)
{
#ifdef Q_OS_WIN
    return QStringLiteral("COM%1").arg(port);
#else
    // Port 1 is /dev/ttyS0, port 8 is /dev/ttyS7.
    return QStringLiteral("/dev/ttyS%1").arg(port - 1);
#endif
}

QString portCaption(int port)
{
    return QStringLiteral("COM%1").arg(port);
}
