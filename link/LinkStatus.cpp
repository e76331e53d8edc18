/*
 * Builds the status bar's sentence from a LinkStatus. who() picks a caption for a numbered port or
 * the stored name, and text() chooses one translated sentence by state, filling in only the fields
 * that state uses.
 */
#include "link/LinkStatus.h"

#include "link/PortMap.h"

#include <QCoreApplication>

QString LinkStatus::who() const
{
    // Port 2 gives portCaption(2); port 0, a device opened by its path, falls back to `name`.
    return port > 0 ? portCaption(port) : name;
}

QString LinkStatus::text() const
{
    switch (state) {
    case State::NoPort:
        if (reasons.isEmpty())
            return QCoreApplication::translate("LinkStatus", "No serial port open");
        return QCoreApplication::translate("LinkStatus", "No port open: %1").arg(reasons.join(QStringLiteral("; ")));
    case State::Open:
        // While output is blocked, only that is said: the reopened wording and any note are not
        // shown.
        if (outputBlocked)
            return QCoreApplication::translate("LinkStatus", "%1 is not taking output").arg(who());
    {
        QString text = QCoreApplication::translate("LinkStatus", "%1 %2 on %3")
                           .arg(who(),
                                reconnected ? QCoreApplication::translate("LinkStatus", "reopened")
                                            : QCoreApplication::translate("LinkStatus", "open"),
                                device);
        if (!note.isEmpty())
            text += QStringLiteral(": ") + note;
        return text;
    }
    case State::OpenFailed:
        return QCoreApplication::translate("LinkStatus", "%1 could not be opened: %2").arg(who(), reason);
    case State::Lost: return QCoreApplication::translate("LinkStatus", "%1 lost: %2").arg(who(), reason);
    case State::Opening: return QCoreApplication::translate("LinkStatus", "Connecting to %1").arg(who());
    case State::Replaying: return QCoreApplication::translate("LinkStatus", "Replaying %1").arg(name);
    case State::ReplayEnded:
        // A damageAt of -1 means the capture played to its end; any other value is shown as a byte
        // offset followed by `reason`.
        if (damageAt < 0)
            return QCoreApplication::translate("LinkStatus", "Replay of %1 ended").arg(name);
        return QCoreApplication::translate("LinkStatus", "Replay of %1 stopped at byte %2: %3")
            .arg(name)
            .arg(damageAt)
            .arg(reason);
    }
    return {};
}
