#include "link/DeviceProblems.h"

#include "link/PosixTerminal.h"

#include <QCoreApplication>

#include <QFile>
#include <QFileInfo>

QString missingDeviceReason(const QString& device)
{
    return QCoreApplication::translate("DeviceProblems", "%1 does not exist").arg(device);
}

QString notSerialDeviceReason(const QString& device)
{
    return QCoreApplication::translate("DeviceProblems", "%1 is not a serial device").arg(device);
}

QString inUseReason(const QString& device)
{
    return QCoreApplication::translate("DeviceProblems", "%1 is in use by another program").arg(device);
}

QString noPermissionReason(const QString& device)
{
#ifdef Q_OS_WIN
    return QCoreApplication::translate("DeviceProblems", "%1: no permission to open it").arg(device);
#else
    // Serial devices belong to the group dialout; its members may use them.
    return QCoreApplication::translate("DeviceProblems",
                                       "%1: no permission to open it; the user must be in the dialout group "
                                       "(sudo usermod -aG dialout $USER, then log in again)")
        .arg(device);
#endif
}

std::optional<QString> unusableDeviceReason(const QString& device)
{
#ifdef Q_OS_WIN
    Q_UNUSED(device);
    return std::nullopt; // COMk names are no paths there
#else
    const QFileInfo info(device); // follows a symbolic link to its target
    if (!info.exists())
        return missingDeviceReason(device);
    if (info.isDir())
        return QCoreApplication::translate("DeviceProblems", "%1: it is a folder").arg(notSerialDeviceReason(device));
    if (info.isFile())
        return QCoreApplication::translate("DeviceProblems", "%1: it is a regular file")
            .arg(notSerialDeviceReason(device));
    return std::nullopt;
#endif
}

QString openFailureReason(const QString& device, QSerialPort::SerialPortError error, const QString& systemText)
{
    switch (error) {
    // The plain reasons say all there is; the system's texts for them
    // ("Permission error while locking the device") only mislead.
    case QSerialPort::DeviceNotFoundError: return missingDeviceReason(device);
    case QSerialPort::UnsupportedOperationError:
        // The device opened but refused the terminal settings: /dev/null,
        // a sound card, anything that is no serial line.
        return notSerialDeviceReason(device);
    case QSerialPort::PermissionError:
        if (!terminal::mayReadWrite(device))
            return noPermissionReason(device);
        // Allowed to open it, so someone else has it: its lock file or an
        // exclusive open (Windows reports a port in use this way, too).
        return inUseReason(device);
    default: return QStringLiteral("%1: %2").arg(device, systemText);
    }
}

std::optional<QString> hangUpReason(const QString& device, qintptr handle)
{
    if (const std::optional<QString> why = terminal::hangUpError(handle))
        return QCoreApplication::translate("DeviceProblems", "%1 went away (%2)").arg(device, *why);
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
    return QCoreApplication::translate("DeviceProblems",
                                       "%1 cannot be opened: the path of the device, %2, is too long to lock "
                                       "(%3 characters; at most %4)")
        .arg(device, opened)
        .arg(length)
        .arg(kRoom);
#endif
}
