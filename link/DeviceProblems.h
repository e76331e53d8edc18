#pragma once
// Plain-language reasons why a serial device cannot be used: the path is no
// serial device at all, another program holds it, or it went away while
// open. QSerialPort's own texts ("Inappropriate ioctl for device",
// "Permission error while locking the device") leave the operator guessing.

#include <QSerialPort>
#include <QString>

#include <optional>

// The reasons, each naming the device first.
QString missingDeviceReason(const QString& device);
QString notSerialDeviceReason(const QString& device);
QString inUseReason(const QString& device);
// With the remedy: the user must be in the group that may use serial ports.
QString noPermissionReason(const QString& device);

// Before opening: why `device` cannot be a serial device (missing, a folder,
// a regular file), or nothing when it may be one.
std::optional<QString> unusableDeviceReason(const QString& device);

// After QSerialPort failed to open `device` with `error` and `systemText`.
QString openFailureReason(const QString& device, QSerialPort::SerialPortError error, const QString& systemText);

// For an open terminal descriptor: why it no longer works (hung up,
// unplugged), or nothing while it still answers.
std::optional<QString> hangUpReason(const QString& device, qintptr handle);

// The path QSerialPort is given for `device`: the device itself, with every
// link resolved. Its lock file is named after this path, so every path to
// one device finds the same lock, and the name stays short however long the
// link's path is.
QString deviceToOpen(const QString& device);

// Why the device `opened` (as given by deviceToOpen) cannot be locked: its
// path is too long for the lock file's name. Nothing when it fits.
std::optional<QString> lockNameReason(const QString& device, const QString& opened);
