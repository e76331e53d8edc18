/*
 * Picks, opens and keeps open the board's serial port through SerialPort. ProbeAndOpen tries each
 * numbered port with ProbePorts, recording per-port failures in enabled_, failures_ and reasons_.
 * It then opens the lowest port that opened, or the one USB serial port, or publishes why nothing
 * opened. open() applies the board's fixed settings and markOpen publishes success. onLost and
 * tryReopen retry target_ each reopen interval until it opens, the status leaves Lost, or Close()
 * sets shutDown_.
 */
#include "link/PortConnection.h"

#include "link/SerialError.h"

#include <QCoreApplication>

#include <QFileInfo>

PortConnection::PortConnection(SerialPort& port, const SystemPorts* systemPorts, QObject* parent)
    : QObject(parent)
    , port_(port)
    , systemPorts_(systemPorts)
{
    // Before any probe every port item is enabled and the first one is checked.
    enabled_.fill(true);
    checked_[0] = true;
    reopenTimer_.setInterval(kReopenIntervalMs);
    connect(&reopenTimer_, &QTimer::timeout, this, &PortConnection::tryReopen);
    connect(&port_, &SerialPort::lost, this, &PortConnection::onLost);
    connect(&port_, &SerialPort::outputBlocked, this, [this](bool blocked) {
        // Only a real change while Open is published; a repeated report emits nothing.
        if (status_.state != LinkStatus::State::Open || status_.outputBlocked == blocked)
            return;
        LinkStatus changed = status_;
        changed.outputBlocked = blocked;
        setStatus(changed);
    });
}

void PortConnection::EnableAll()
{
    enabled_.fill(true);
    reasons_.fill(QString());
    failures_.fill(Failure::None);
    emit portListChanged();
}

void PortConnection::refreshSystemPorts()
{
    systemList_ = systemPorts_ ? systemPorts_->list() : QList<SystemPortInfo>();
    emit systemPortsChanged();
}

bool PortConnection::isUnlistedDefault(int port) const
{
    // A system default is passed over only when skipping is switched on and the system list, as
    // last read by refreshSystemPorts, lacks its device.
    if (!skipUnlistedDefaults_ || !port_.ports().isSystemDefault(port))
        return false;
    const std::optional<QString> device = port_.ports().device(port);
    return device && !findSystemPort(systemList_, *device);
}

std::uint8_t PortConnection::ProbePorts()
{
    std::uint8_t result = 0;
    for (std::uint8_t k = 1; k <= kPortCount; ++k) {
        const std::optional<QString> device = port_.ports().device(k);
        // Any failure while trying port k greys its item and the probe goes
        // on with the next step, as if nothing had opened.
        auto fail = [&](Failure failure, const QString& message) {
            // The item is greyed on every failure, but only the first failure's kind and text are
            // kept; if setCommPort and setPortOpen both fail for COM2, the setCommPort message
            // stays.
            enabled_[index(k)] = false;
            if (failures_[index(k)] != Failure::None)
                return; // the first failure is the reason
            failures_[index(k)] = failure;
            const QString caption = portCaption(k);
            // "busy" becomes "COM2 busy", while a message already starting with "COM2" is kept as
            // it is.
            reasons_[index(k)] = message.startsWith(caption) ? message : caption + u' ' + message;
        };
        if (isUnlistedDefault(k)) {
            // A legacy name with no UART behind it opens fine and reads
            // nothing; it is no port to settle on.
            fail(Failure::NoUart,
                 QCoreApplication::translate("PortConnection", "%1 has no serial port behind it").arg(*device));
            continue;
        }
        auto trap = [&](auto&& step) {
            try {
                step();
            } catch (const SerialError& e) {
                // With no device mapped for port k the failure is NoDevice and is later grouped;
                // otherwise its message is listed as an Error.
                fail(device ? Failure::Error : Failure::NoDevice, e.message());
            }
        };
        // Each step is trapped on its own, so a failing setCommPort still lets the close below run
        // and the loop moves on; `result` keeps the lowest port that opened.
        trap([&] { port_.setCommPort(k); });
        trap([&] { port_.setPortOpen(true); });
        if (result == 0 && port_.PortOpen())
            result = k;
        trap([&] { port_.setPortOpen(false); });
    }
    emit portListChanged();
    return result;
}

QStringList PortConnection::probeReasons() const
{
    // Plain failures one by one; ports that have nothing behind them at all
    // are named together at the end.
    QStringList reasons;
    QStringList noDevice;
    QStringList noUart;
    for (int k = 1; k <= kPortCount; ++k) {
        switch (failures_[index(k)]) {
        case Failure::None: break;
        case Failure::Error: reasons.append(reasons_[index(k)]); break;
        case Failure::NoDevice: noDevice.append(portCaption(k)); break;
        case Failure::NoUart: noUart.append(portCaption(k)); break;
        }
    }
    // COM3 and COM4 without a device give "COM3, COM4 have no device"; COM5 alone gives "COM5 has
    // no device".
    auto group = [&](const QStringList& ports, const QString& one, const QString& many) {
        if (!ports.isEmpty())
            reasons.append(
                QStringLiteral("%1 %2").arg(ports.join(QStringLiteral(", ")), ports.size() == 1 ? one : many));
    };
    group(noUart, QCoreApplication::translate("PortConnection", "has no serial port behind it"),
          QCoreApplication::translate("PortConnection", "have no serial port behind them"));
    group(noDevice, QCoreApplication::translate("PortConnection", "has no device"),
          QCoreApplication::translate("PortConnection", "have no device"));
    return reasons;
}

void PortConnection::ProbeAndOpen()
{
    reopenTimer_.stop();
    // The open port is closed for the probe and then reopened as `kept`, so a probe never moves
    // the link off the operator's choice.
    const bool wasOpen = port_.PortOpen();
    const bool wasLost = status_.state == LinkStatus::State::Lost;
    const Target kept = target_;
    // The probe tries every port, the open one too.
    if (wasOpen)
        port_.setPortOpen(false);

    refreshSystemPorts();
    EnableAll();
    const std::uint8_t found = ProbePorts();

    if (wasOpen) {
        open(kept);
        return;
    }
    if (found != 0) {
        OpenPort(found);
        return;
    }
    QStringList usb;
    const SystemPortInfo* onlyUsb = nullptr;
    for (const SystemPortInfo& info : systemList_) {
        if (info.usb) {
            usb.append(info.name);
            onlyUsb = &info;
        }
    }
    // Exactly one USB serial port is opened by its path; several are left to the operator and
    // named at the head of the reasons.
    if (usb.size() == 1) {
        OpenDevice(onlyUsb->openPath());
        return;
    }
    // While a lost device is awaited, the status stays Lost and the reopen timer is restarted.
    if (wasLost) {
        // Still waiting for the lost device; the reopening goes on.
        reopenTimer_.start();
        return;
    }
    ClearPortChecks();
    LinkStatus none;
    none.reasons = probeReasons();
    if (usb.size() > 1)
        none.reasons.prepend(
            QCoreApplication::translate("PortConnection", "several USB serial ports (%1), choose one in the Port menu")
                .arg(usb.join(QStringLiteral(", "))));
    setStatus(none);
}

void PortConnection::ClearPortChecks()
{
    checked_.fill(false);
    emit portListChanged();
}

void PortConnection::applyBoardSettingsAndOpen(const Target& target)
{
    if (target.port > 0)
        port_.setCommPort(target.port);
    else
        port_.setDevicePath(target.path);
    port_.setSettings(kBoardSettings);
    port_.setInputMode(1);
    port_.setRThreshold(1);
    port_.setSThreshold(1);
    port_.setOutBufferSize(16);
    port_.setInBufferSize(16);
    port_.setPortOpen(true);
}

void PortConnection::OpenPort(std::uint8_t port)
{
    // Any number outside 1 to kPortCount, 0 included, closes the port, forgets the target and
    // returns the status to NoPort.
    if (port < 1 || port > kPortCount) {
        reopenTimer_.stop();
        if (port_.PortOpen())
            port_.setPortOpen(false);
        ClearPortChecks();
        target_ = {};
        setStatus({});
        return;
    }
    open({port, {}, {}});
}

void PortConnection::OpenDevice(const QString& name)
{
    QString path = name;
#ifndef Q_OS_WIN
    // A bare name ("ttyUSB0") is the device of that name, as QSerialPort
    // reads it, never a file in whatever folder the program started in.
    if (!path.contains(u'/'))
        path.prepend(QStringLiteral("/dev/"));
#endif
    Target target{0, path, {}};
    // A listed device takes the system list's name; an unlisted one takes its file name, so
    // "/dev/ttyUSB0" shows as "ttyUSB0".
    if (const SystemPortInfo* info = findSystemPort(systemList_, path))
        target.name = info->name;
    else
        target.name = QFileInfo(path).fileName();
    open(target);
}

void PortConnection::open(const Target& target)
{
    reopenTimer_.stop();
    if (port_.PortOpen())
        port_.setPortOpen(false);
    ClearPortChecks();

    target_ = target;
    // target_ is already set, yet a failed open starts no reopen timer: it is reported once as
    // OpenFailed and not retried.
    try {
        applyBoardSettingsAndOpen(target);
    } catch (const SerialError& e) {
        LinkStatus failed;
        failed.state = LinkStatus::State::OpenFailed;
        failed.port = target.port;
        failed.name = target.name;
        failed.reason = e.message();
        setStatus(failed);
        return;
    }
    markOpen(false);
}

void PortConnection::markOpen(bool reconnected)
{
    // A device opened by path has port 0 and checks no item.
    if (target_.port > 0)
        checked_[index(target_.port)] = true;
    emit portListChanged();

    LinkStatus open;
    open.state = LinkStatus::State::Open;
    open.port = target_.port;
    open.name = target_.name;
    open.device = port_.deviceName();
    open.reconnected = reconnected;
    setStatus(open);
}

QString PortConnection::openDevicePath() const
{
    // Empty unless a device opened by its path is open now.
    return status_.state == LinkStatus::State::Open && target_.port == 0 ? target_.path : QString();
}

void PortConnection::Close()
{
    // Nothing here clears shutDown_, so after Close later lost signals and reopen ticks are
    // ignored.
    shutDown_ = true;
    reopenTimer_.stop();
    if (port_.PortOpen())
        port_.setPortOpen(false);
}

void PortConnection::onLost(const QString& reason)
{
    if (shutDown_)
        return;
    LinkStatus lost;
    lost.state = LinkStatus::State::Lost;
    // Port, name and device are copied from the Open status, so Lost names the same device;
    // target_ stays as it was for tryReopen.
    lost.port = status_.port;
    lost.name = status_.name;
    lost.device = status_.device;
    lost.reason = reason;
    ClearPortChecks();
    setStatus(lost);
    reopenTimer_.start();
}

void PortConnection::tryReopen()
{
    // The timer stops itself once shut down, once something else has changed the status from Lost,
    // or when the port is already open.
    if (shutDown_ || status_.state != LinkStatus::State::Lost || port_.PortOpen()) {
        reopenTimer_.stop();
        return;
    }
    try {
        applyBoardSettingsAndOpen(target_);
    } catch (const SerialError&) {
        // The timer keeps running, so the next tick tries again.
        return; // not back yet; the indicator keeps saying why it was lost
    }
    reopenTimer_.stop();
    markOpen(true);
}

void PortConnection::setStatus(LinkStatus status)
{
    status_ = std::move(status);
    emit statusChanged(status_);
}
