#pragma once
// Which serial port the program talks on: the start-up probe of COM1 to
// COM8, opening a port with the board's line settings, the Port menu's
// greyed and checked items, reopening a lost device, and closing at exit.

#include "link/LinkStatus.h"
#include "link/PortMap.h"
#include "link/SerialPort.h"

#include <QObject>
#include <QTimer>

#include <array>
#include <cstdint>

class PortConnection : public QObject {
    Q_OBJECT
public:
    explicit PortConnection(SerialPort& port, QObject* parent = nullptr);

    // Port list: one enabled and one checked flag per port 1..8.
    bool isEnabled(int port) const { return enabled_.at(index(port)); }
    bool isChecked(int port) const { return checked_.at(index(port)); }
    // Before any code runs, COM1 carries the check mark and all are enabled.
    void EnableAll();

    // Opens and closes each of the eight ports with whatever settings the
    // port holds, greys every one that fails and returns the lowest port that
    // opened, or 0.
    std::uint8_t ProbePorts();

    // Closes the port if open and opens it on `port` with the board's line
    // settings. A failure never escapes: the status tells it and no item is
    // checked. 0 means the probe found nothing.
    void OpenPort(std::uint8_t port);

    void ClearPortChecks();

    // Shutdown: close the port if it is open. No reopening after this.
    void Close();

    const LinkStatus& status() const { return status_; }

    // How often a lost device is looked for again.
    static constexpr int kReopenIntervalMs = 1000;

signals:
    void portListChanged();
    void statusChanged(const LinkStatus& status);

private:
    static std::size_t index(int port) { return static_cast<std::size_t>(port - 1); }
    void setStatus(LinkStatus status);
    void applyBoardSettingsAndOpen(int port);
    // The port is open now: check its item and say so.
    void markOpen(int port, bool reconnected);
    void onLost(const QString& reason);
    void tryReopen();

    SerialPort& port_;
    std::array<bool, kPortCount> enabled_{};
    std::array<bool, kPortCount> checked_{};
    LinkStatus status_;
    QTimer reopenTimer_;
    bool shutDown_ = false;
};
