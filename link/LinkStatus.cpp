#include "link/LinkStatus.h"

#include "link/PortMap.h"

QString LinkStatus::text() const
{
    switch (state) {
    case State::NoPort:
        return QStringLiteral("No serial port open");
    case State::Open:
        if (outputBlocked)
            return QStringLiteral("%1 is not taking output").arg(portCaption(port));
        return QStringLiteral("%1 %2 on %3")
            .arg(portCaption(port), reconnected ? QStringLiteral("reopened") : QStringLiteral("open"), device);
    case State::OpenFailed:
        return QStringLiteral("%1 could not be opened: %2").arg(portCaption(port), reason);
    case State::Lost:
        return QStringLiteral("%1 lost: %2").arg(portCaption(port), reason);
    }
    return {};
}
