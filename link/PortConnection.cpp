#include "link/PortConnection.h"

#include "link/SerialError.h"

PortConnection::PortConnection(SerialPort& port, QObject* parent)
    : QObject(parent)
    , port_(port)
{
    enabled_.fill(true);
    checked_[0] = true;
    reopenTimer_.setInterval(kReopenIntervalMs);
    connect(&reopenTimer_, &QTimer::timeout, this, &PortConnection::tryReopen);
    connect(&port_, &SerialPort::lost, this, &PortConnection::onLost);
    connect(&port_, &SerialPort::outputBlocked, this, [this](bool blocked) {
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
    emit portListChanged();
}

std::uint8_t PortConnection::ProbePorts()
{
    std::uint8_t result = 0;
    for (std::uint8_t k = 1; k <= kPortCount; ++k) {
        // Any failure while trying port k greys its item and the probe goes
        // on with the next step, as if nothing had opened.
        auto trap = [&](auto&& step) {
            try {
                step();
            } catch (const SerialError&) {
                enabled_[index(k)] = false;
            }
        };
        trap([&] { port_.setCommPort(k); });
        trap([&] { port_.setPortOpen(true); });
        if (result == 0 && port_.PortOpen())
            result = k;
        trap([&] { port_.setPortOpen(false); });
    }
    emit portListChanged();
    return result;
}

void PortConnection::ClearPortChecks()
{
    checked_.fill(false);
    emit portListChanged();
}

void PortConnection::applyBoardSettingsAndOpen(int port)
{
    port_.setCommPort(port);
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
    reopenTimer_.stop();
    if (port_.PortOpen())
        port_.setPortOpen(false);
    ClearPortChecks();

    if (port < 1 || port > kPortCount) {
        setStatus({});
        return;
    }
    try {
        applyBoardSettingsAndOpen(port);
    } catch (const SerialError& e) {
        LinkStatus failed;
        failed.state = LinkStatus::State::OpenFailed;
        failed.port = port;
        failed.reason = e.message();
        setStatus(failed);
        return;
    }
    markOpen(port, false);
}

void PortConnection::markOpen(int port, bool reconnected)
{
    checked_[index(port)] = true;
    emit portListChanged();

    LinkStatus open;
    open.state = LinkStatus::State::Open;
    open.port = port;
    open.device = port_.deviceName();
    open.reconnected = reconnected;
    setStatus(open);
}

void PortConnection::Close()
{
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
    lost.port = status_.port;
    lost.device = status_.device;
    lost.reason = reason;
    ClearPortChecks();
    setStatus(lost);
    reopenTimer_.start();
}

void PortConnection::tryReopen()
{
    if (shutDown_ || status_.state != LinkStatus::State::Lost || port_.PortOpen()) {
        reopenTimer_.stop();
        return;
    }
    try {
        applyBoardSettingsAndOpen(status_.port);
    } catch (const SerialError&) {
        return; // not back yet; the indicator keeps saying why it was lost
    }
    reopenTimer_.stop();
    markOpen(status_.port, true);
}

void PortConnection::setStatus(LinkStatus status)
{
    status_ = std::move(status);
    emit statusChanged(status_);
}
