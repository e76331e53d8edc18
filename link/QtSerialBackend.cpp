#include "link/QtSerialBackend.h"

#include "link/DeviceProblems.h"
#include "link/SerialError.h"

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
    // A missing path, a folder or a regular file is told apart before
    // QSerialPort tries it (and leaves a lock file for it).
    if (const std::optional<QString> unusable = unusableDeviceReason(device))
        throw SerialError(*unusable);
    port_.setPortName(device);
    if (!port_.open(QIODevice::ReadWrite)) {
        const QString reason = openFailureReason(device, port_.error(), port_.errorString());
        port_.clearError();
        throw SerialError(reason);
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
    // catch a device that dies while it is open. A hung-up terminal (a
    // pseudo-terminal whose other side closed, some USB adapters when pulled)
    // reads as end of file: QSerialPort calls that a ReadError, with a stale
    // reason, and reports it again on every wake-up while the port stays open,
    // a busy loop. So on a ReadError the device itself is asked whether it
    // still answers.
    if (!port_.isOpen() || (error != QSerialPort::ResourceError && error != QSerialPort::ReadError))
        return;
    const std::optional<QString> gone = hangUpReason(device_, port_.handle());
    if (!gone && error == QSerialPort::ReadError)
        return; // a wake-up without data; the device still answers
    const QString reason = gone.value_or(QStringLiteral("%1 went away (%2)").arg(device_, port_.errorString()));
    port_.close();
    port_.clearError();
    emit lost(reason);
}
