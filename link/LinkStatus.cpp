#include "link/LinkStatus.h"

#include "link/PortMap.h"

QString LinkStatus::who() const
{
    return port > 0 ? portCaption(port) : name;
}

QString LinkStatus::text() const
{
    switch (state) {
    case State::NoPort:
        if (reasons.isEmpty())
            return QStringLiteral("No serial port open");
        return QStringLiteral("No port open: %1").arg(reasons.join(QStringLiteral("; ")));
    case State::Open:
        if (outputBlocked)
            return QStringLiteral("%1 is not taking output").arg(portCaption(port));
        return QStringLiteral("%1 %2 on %3")
            .arg(who(), reconnected ? QStringLiteral("reopened") : QStringLiteral("open"), device);
    case State::OpenFailed:
        return QStringLiteral("%1 could not be opened: %2").arg(who(), reason);
    case State::Lost:
        return QStringLiteral("%1 lost: %2").arg(who(), reason);
    }
    return {};
}
