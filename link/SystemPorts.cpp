/*
 * Helpers for lists of SystemPortInfo: a display label, the USB-first ordering that list()
 * promises, and lookup by device or stable path.
 */
#include "link/SystemPorts.h"

#include <algorithm>

QString SystemPortInfo::label() const
{
    if (description.isEmpty())
        return name;
    return QStringLiteral("%1 \u2014 %2").arg(name, description);
}

void sortSystemPorts(QList<SystemPortInfo>& ports)
{
    // Within each group, names compare as text, so ttyUSB10 sorts before ttyUSB2; stable_sort
    // keeps the incoming order for equal entries.
    std::stable_sort(ports.begin(), ports.end(), [](const SystemPortInfo& a, const SystemPortInfo& b) {
        if (a.usb != b.usb)
            return a.usb;
        return a.name < b.name;
    });
}

const SystemPortInfo* findSystemPort(const QList<SystemPortInfo>& ports, const QString& path)
{
    for (const SystemPortInfo& port : ports) {
        // The first entry matching either path wins.
        if (port.device == path || (!port.byIdPath.isEmpty() && port.byIdPath == path))
            return &port;
    }
    return nullptr;
}
