#include "link/DeviceProblems.h"

#include "link/PosixTerminal.h"

#include <QFile>
#include <QFileInfo>

std::optional<QString> unusableDeviceReason(const QString& device)
{
#ifdef Q_OS_WIN
    Q_UNUSED(device);
    return std::nullopt; // COMk names are no paths there
#else
    const QFileInfo info(device); // follows a symbolic link to its target
    if (!info.exists())
        return QStringLiteral("%1 does not exist").arg(device);
    if (info.isDir())
        return QStringLiteral("%1 is not a serial device: it is a folder").arg(device);
    if (info.isFile())
        return QStringLiteral("%1 is not a serial device: it is a regular file").arg(device);
    return std::nullopt;
#endif
}

QString openFailureReason(const QString& device, QSerialPort::SerialPortError error, const QString& systemText)
{
    switch (error) {
    case QSerialPort::DeviceNotFoundError:
        return QStringLiteral("%1 does not exist (%2)").arg(device, systemText);
    case QSerialPort::UnsupportedOperationError:
        // The device opened but refused the terminal settings: /dev/null,
        // a sound card, anything that is no serial line.
        return QStringLiteral("%1 is not a serial device (%2)").arg(device, systemText);
    case QSerialPort::PermissionError:
        if (!terminal::mayReadWrite(device))
            return QStringLiteral("%1: no permission to open it (%2)").arg(device, systemText);
        // Allowed to open it, so someone else has it: its lock file or an
        // exclusive open (Windows reports a port in use this way, too).
        return QStringLiteral("%1 is in use by another program (%2)").arg(device, systemText);
    default:
        return QStringLiteral("%1: %2").arg(device, systemText);
    }
}

std::optional<QString> hangUpReason(const QString& device, qintptr handle)
{
    if (const std::optional<QString> why = terminal::hangUpError(handle))
        return QStringLiteral("%1 went away (%2)").arg(device, *why);
    return std::nullopt;
}

QString deviceToOpen(const QString& device)
{
#ifdef Q_OS_WIN
    return device; // COMk names are no paths there
#else
    const QString real = QFileInfo(device).canonicalFilePath();
    return real.isEmpty() ? device : real;
#endif
}

std::optional<QString> lockNameReason(const QString& device, const QString& opened)
{
#ifdef Q_OS_WIN
    Q_UNUSED(device);
    Q_UNUSED(opened);
    return std::nullopt;
#else
    // QSerialPort names its lock file "LCK.." + the path (without "/dev/",
    // slashes made underscores) and needs room for ".rmlock" after it to
    // take over the stale lock of a program that died.
    constexpr qsizetype kNameMax = 255;
    constexpr qsizetype kRoom = kNameMax - qsizetype(sizeof("LCK..") - 1) - qsizetype(sizeof(".rmlock") - 1);
    const QString name = opened.startsWith(u"/dev/") ? opened.mid(5) : opened;
    const qsizetype length = QFile::encodeName(name).size();
    if (length <= kRoom)
        return std::nullopt;
    return QStringLiteral("%1 cannot be opened: the path of the device, %2, is too long to lock "
                          "(%3 characters; at most %4)")
        .arg(device, opened)
        .arg(length)
        .arg(kRoom);
#endif
}
