/*
 * Wraps a SerialBackend behind port-style properties. Setters check their ranges, and some of them
 * also require the port to be closed. Opening resolves the device from the device path or the port
 * map. Backend readiness becomes OnComm receive events, gated by the receive threshold. The
 * backend's lost, wentOut and outputBlocked signals pass straight through, and lost also clears
 * the recorded device name.
 */
#include "link/SerialPort.h"

#include "link/SerialError.h"

#include <QCoreApplication>

#include <limits>

SerialPort::SerialPort(std::unique_ptr<SerialBackend> backend, PortMap ports, QObject* parent)
    : QObject(parent)
    , backend_(std::move(backend))
    , ports_(std::move(ports))
{
    connect(backend_.get(), &SerialBackend::readyRead, this, &SerialPort::onReadyRead);
    // The backend is already closed when it reports lost, so only the remembered device name needs
    // clearing.
    connect(backend_.get(), &SerialBackend::lost, this, [this](const QString& reason) {
        device_.clear();
        emit lost(reason);
    });
    connect(backend_.get(), &SerialBackend::outputBlocked, this, &SerialPort::outputBlocked);
    connect(backend_.get(), &SerialBackend::wentOut, this, &SerialPort::wentOut);
}

SerialPort::~SerialPort()
{
    backend_->close();
}

void SerialPort::requireClosed(const char* member) const
{
    if (PortOpen())
        throw SerialError(QStringLiteral("%1 cannot change while the port is open").arg(QLatin1String(member)));
}

void SerialPort::setCommPort(int port)
{
    // The open check comes before validation, so while open even a valid number throws and the
    // port keeps its number.
    requireClosed("CommPort");
    if (port < 1 || port > kPortCount)
        throw SerialError(QStringLiteral("Invalid port number %1 (1 to %2)").arg(port).arg(kPortCount));
    commPort_ = port;
    // Choosing a port number discards any device path, so the next open goes back to the port map.
    devicePath_.clear();
}

void SerialPort::setDevicePath(const QString& path)
{
    requireClosed("DevicePath");
    devicePath_ = path;
}

void SerialPort::setSettings(const QString& text)
{
    // Parsing comes first, so a malformed text throws with nothing changed. When open, the backend
    // gets the new settings before they are stored, so a backend failure also leaves the old
    // settings and text in place.
    const LineSettings parsed = LineSettings::parse(text);
    if (PortOpen())
        backend_->applySettings(parsed);
    settings_ = parsed;
    settingsText_ = text;
}

void SerialPort::setInputMode(int mode)
{
    if (mode != 0 && mode != 1)
        throw SerialError(QStringLiteral("Invalid input mode %1").arg(mode));
    inputMode_ = mode;
}

void SerialPort::setRThreshold(int bytes)
{
    if (bytes < 0)
        throw SerialError(QStringLiteral("Invalid receive threshold %1").arg(bytes));
    rThreshold_ = bytes;
}

void SerialPort::setSThreshold(int bytes)
{
    if (bytes < 0)
        throw SerialError(QStringLiteral("Invalid send threshold %1").arg(bytes));
    sThreshold_ = bytes;
}

void SerialPort::setInBufferSize(int bytes)
{
    requireClosed("InBufferSize");
    if (bytes <= 0)
        throw SerialError(QStringLiteral("Invalid buffer size %1").arg(bytes));
    inBufferSize_ = bytes;
}

void SerialPort::setOutBufferSize(int bytes)
{
    requireClosed("OutBufferSize");
    if (bytes <= 0)
        throw SerialError(QStringLiteral("Invalid buffer size %1").arg(bytes));
    outBufferSize_ = bytes;
}

bool SerialPort::PortOpen() const
{
    return backend_->isOpen();
}

void SerialPort::setPortOpen(bool open)
{
    if (!open) {
        backend_->close();
        device_.clear();
        return;
    }
    if (PortOpen())
        throw SerialError(
            QStringLiteral("%1 is already open").arg(devicePath_.isEmpty() ? portCaption(commPort_) : devicePath_));
    // A device path takes precedence over the port number; a number the port map has no device for
    // yields nullopt and is refused below.
    const std::optional<QString> device = devicePath_.isEmpty() ? ports_.device(commPort_) : devicePath_;
    if (!device)
        throw SerialError(QCoreApplication::translate("SerialPort", "%1 has no device").arg(portCaption(commPort_)));
    backend_->open(*device, settings_);
    // Recorded only after the backend opened, so a failed open does not set the device name.
    device_ = *device;
    // CommEvent() reads 0 until the first receive notification of this open.
    commEvent_ = 0;
    // Bytes that arrived before anyone listened still deserve a notification.
    if (rThreshold_ > 0 && backend_->bytesAvailable() >= rThreshold_)
        QMetaObject::invokeMethod(this, &SerialPort::onReadyRead, Qt::QueuedConnection);
}

int SerialPort::InBufferCount() const
{
    if (!PortOpen())
        return 0;
    const qint64 n = backend_->bytesAvailable();
    // Clamps to int's range: a count above 2147483647 is reported as 2147483647 instead of
    // wrapping.
    return n > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(n);
}

QByteArray SerialPort::Input()
{
    if (!PortOpen())
        throw SerialError(QStringLiteral("Input: the port is not open"));
    return backend_->readAll();
}

void SerialPort::Output(QByteArrayView text)
{
    if (!PortOpen())
        throw SerialError(QStringLiteral("Output: the port is not open"));
    backend_->write(text);
}

void SerialPort::onReadyRead()
{
    // Every readyRead checks all conditions again. With RThreshold 3 and 2 bytes waiting, nothing
    // is raised; a later readyRead with 3 or more waiting raises OnComm. A threshold of 0 keeps
    // notifications off.
    if (rThreshold_ <= 0 || !PortOpen() || backend_->bytesAvailable() < rThreshold_)
        return;
    commEvent_ = kEventReceive;
    emit OnComm(commEvent_);
}
