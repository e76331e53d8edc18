#include "link/DeviceProblems.h"

#include <QFile>
#include <QFileInfo>

#ifndef Q_OS_WIN
#include <cerrno>
#include <termios.h>
#include <unistd.h>
#endif

QString missingDeviceReason(const QString& device)
{
    return QStringLiteral("%1 does not exist").arg(device);
}

QString notSerialDeviceReason(const QString& device)
{
    return QStringLiteral("%1 is not a serial device").arg(device);
}

QString inUseReason(const QString& device)
{
    return QStringLiteral("%1 is in use by another program").arg(device);
}

QString noPermissionReason(const QString& device)
{
#ifdef Q_OS_WIN
    return QStringLiteral("%1: no permission to open it").arg(device);
#else
    // Serial devices belong to the group dialout; its members may use them.
    return QStringLiteral("%1: no permission to open it; the user must be in the dialout group "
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
        return QStringLiteral("%1: it is a folder").arg(notSerialDeviceReason(device));
    if (info.isFile())
        return QStringLiteral("%1: it is a regular file").arg(notSerialDeviceReason(device));
    return std::nullopt;
#endif
}

QString openFailureReason(const QString& device, QSerialPort::SerialPortError error, const QString& systemText)
{
    switch (error) {
    // The plain reasons say all there is; the system's texts for them
    // ("Permission error while locking the device") only mislead.
    case QSerialPort::DeviceNotFoundError:
        return missingDeviceReason(device);
    case QSerialPort::UnsupportedOperationError:
        // The device opened but refused the terminal settings: /dev/null,
        // a sound card, anything that is no serial line.
        return notSerialDeviceReason(device);
    case QSerialPort::PermissionError:
#ifndef Q_OS_WIN
        if (::access(QFile::encodeName(device).constData(), R_OK | W_OK) != 0)
            return noPermissionReason(device);
#endif
        // Allowed to open it, so someone else has it: its lock file or an
        // exclusive open (Windows reports a port in use this way, too).
        return inUseReason(device);
    default:
        return QStringLiteral("%1: %2").arg(device, systemText);
    }
}

std::optional<QString> hangUpReason(const QString& device, qintptr handle)
{
#ifdef Q_OS_WIN
    Q_UNUSED(device);
    Q_UNUSED(handle);
    return std::nullopt;
#else
    // A hung-up terminal (the other side closed, the adapter was pulled)
    // refuses every request; a live one always reports its settings.
    termios settings{};
    if (handle < 0 || ::tcgetattr(static_cast<int>(handle), &settings) == 0)
        return std::nullopt;
    const int why = errno;
    return QStringLiteral("%1 went away (%2)").arg(device, qt_error_string(why));
#endif
}
