/*
 * Reads the environment afresh on each call: a set TALVO_COMk wins even when empty, which means no
 * device; otherwise the system's usual name applies.
 */
#include "link/PortNames.h"

#include <QtGlobal>

std::optional<QString> deviceForPort(int port)
{
    if (port < 1 || port > kPortCount)
        return std::nullopt;
    const QByteArray variable = "TALVO_COM" + QByteArray::number(port);
    if (qEnvironmentVariableIsSet(variable.constData())) {
        const QString device = qEnvironmentVariable(variable.constData());
        if (device.isEmpty())
            return std::nullopt;
        return device;
    }
#ifdef Q_OS_WIN
    return QStringLiteral("COM%1").arg(port);
#else
    return QStringLiteral("/dev/ttyS%1").arg(port - 1);
#endif
}

QString portCaption(int port)
{
    return QStringLiteral("COM%1").arg(port);
}
