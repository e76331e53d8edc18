#pragma once
// Port maps for tests: which device each of COM1..COM8 stands for.

#include "link/PortMap.h"

#include <QString>

#include <initializer_list>
#include <utility>

// COMk names /fake/COMk, for the fake serial backend.
inline QString fakeDevice(int port)
{
    return QStringLiteral("/fake/COM%1").arg(port);
}

inline PortMap fakePorts()
{
    PortMap map = PortMap::empty();
    for (int k = 1; k <= kPortCount; ++k)
        map.setDevice(k, fakeDevice(k));
    return map;
}

// Exactly these ports have a device; the others have none, so the probe sees
// only what the test made.
inline PortMap onlyPorts(std::initializer_list<std::pair<int, QString>> devices)
{
    PortMap map = PortMap::empty();
    for (const auto& [port, device] : devices)
        map.setDevice(port, device);
    return map;
}

inline PortMap onlyPort1(const QString& device)
{
    return onlyPorts({{1, device}});
}
