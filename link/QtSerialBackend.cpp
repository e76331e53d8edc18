#include "link/QtSerialBackend.h"

#include "link/SerialError.h"

#include <QFileInfo>

namespace {

QSerialPort::Parity toQt(LineSettings::Parity p)
{
    switch (p) {
    case LineSettings::Parity::None: return QSerialPort::NoParity;
    case LineSettings::Parity::Even: return QSerialPort::EvenParity;
    case LineSettings::Parity::Odd: return QSerialPort::OddParity;
    case LineSettings::Parity::Mark: return QSerialPort::MarkParity;
    case LineSettings::Parity::Space: return QSerialPort::SpaceParity;
    }
    return QSerialPort::NoParity;
}

QSerialPort::StopBits toQt(LineSettings::StopBits s)
{
    switch (s) {
    case LineSettings::StopBits::One: return QSerialPort::OneStop;
    case LineSettings::StopBits::OneAndHalf: return QSerialPort::OneAndHalfStop;
    case LineSettings::StopBits::Two: return QSerialPort::TwoStop;
    }
    return QSerialPort::OneStop;
}

} // namespace

QtSerialBackend::QtSerialBackend(QObject* parent)
    : SerialBackend(parent)
{
    connect(&port_, &QSerialPort::readyRead, this, &SerialBackend::readyRead);
    connect(&port_, &QSerialPort::errorOccurred, this, &QtSerialBackend::onError);
}

void QtSerialBackend::open(const QString& device, const LineSettings& settings)
{
    if (port_.isOpen())
        throw SerialError(QStringLiteral("%1 is already open").arg(device_));
#ifndef Q_OS_WIN
    // QSerialPort would report a missing device as a generic "no such file";
    // a path that exists but is no terminal gets its own reason below.
    if (!QFileInfo::exists(device))
        throw SerialError(QStringLiteral("%1 does not exist").arg(device));
#endif
    port_.setPortName(device);
    if (!port_.open(QIODevice::ReadWrite)) {
        const QString reason = port_.errorString();
        port_.clearError();
        throw SerialError(QStringLiteral("%1: %2").arg(device, reason));
    }
    device_ = device;
    try {
        applySettings(settings);
    } catch (...) {
        port_.close();
        throw;
    }
    port_.setFlowControl(QSerialPort::NoFlowControl);
}

void QtSerialBackend::applySettings(const LineSettings& settings)
{
    if (!port_.isOpen())
        return;
    const bool ok = port_.setBaudRate(settings.baud)
        && port_.setParity(toQt(settings.parity))
        && port_.setDataBits(static_cast<QSerialPort::DataBits>(settings.dataBits))
        && port_.setStopBits(toQt(settings.stopBits));
    if (!ok) {
        const QString reason = port_.errorString();
        port_.clearError();
        throw SerialError(QStringLiteral("%1: cannot set the line settings: %2").arg(device_, reason));
    }
}

void QtSerialBackend::write(QByteArrayView bytes)
{
    if (!port_.isOpen())
        throw SerialError(QStringLiteral("The port is not open"));
    if (port_.write(bytes.data(), bytes.size()) != bytes.size()) {
        const QString reason = port_.errorString();
        port_.clearError();
        throw SerialError(QStringLiteral("%1: write failed: %2").arg(device_, reason));
    }
    // Commands are tiny; hand them to the driver now instead of on the next
    // pass of the event loop.
    port_.flush();
}

void QtSerialBackend::close()
{
    if (port_.isOpen())
        port_.close();
    port_.clearError();
}

void QtSerialBackend::onError(QSerialPort::SerialPortError error)
{
    // Errors of open() and write() are thrown to their callers; here we only
    // catch a device that dies while it is open.
    if (error != QSerialPort::ResourceError || !port_.isOpen())
        return;
    const QString reason = port_.errorString();
    port_.close();
    port_.clearError();
    emit lost(reason);
}
