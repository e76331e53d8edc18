#pragma once
// Which serial port the program talks on: the start-up probe of COM1 to
// COM8, opening a port with the board's line settings, the Port menu's
// greyed and checked items with the reason for each greyed one, the system's
// own serial ports, opening a device by its path, reopening a lost device,
// and closing at exit.

#include "link/LinkStatus.h"
#include "link/PortMap.h"
#include "link/SerialPort.h"
#include "link/SystemPorts.h"

#include <QObject>
#include <QTimer>

#include <array>
#include <cstdint>

class PortConnection : public QObject {
    Q_OBJECT
public:
    // `systemPorts` lists the system's serial ports; without it there are none.
    explicit PortConnection(SerialPort& port, const SystemPorts* systemPorts = nullptr, QObject* parent = nullptr);

    // Port list: one enabled and one checked flag per port 1..8.
    bool isEnabled(int port) const { return enabled_.at(index(port)); }
    bool isChecked(int port) const { return checked_.at(index(port)); }
    // Why the last probe greyed port 1..8 ("COM2 /dev/ttyS1 is in use by
    // another program"), empty for a port that opened.
    QString reason(int port) const { return reasons_.at(index(port)); }
    // Before any code runs, COM1 carries the check mark and all are enabled.
    void EnableAll();

    // Opens and closes each of the eight ports with whatever settings the
    // port holds, greys every one that fails and returns the lowest port that
    // opened, or 0. On Linux a port left at its usual /dev/ttyS<n> counts as
    // absent when the system has no UART behind that name.
    std::uint8_t ProbePorts();

    // The start-up steps, and Rescan Ports: list the system's ports again,
    // enable all eight items and probe them, then open the lowest that
    // answered. A port open before stays open (it is closed for the probe
    // and opened again). When no COM port answers and the system has exactly
    // one USB serial port, that one opens; otherwise the status names the
    // reasons.
    void ProbeAndOpen();

    // Closes the port if open and opens it on `port` with the board's line
    // settings. A failure never escapes: the status tells it and no item is
    // checked. 0 means the probe found nothing.
    void OpenPort(std::uint8_t port);

    // As OpenPort, on a device named by its path (a system port, one the
    // operator typed, the command line's). No COM item is checked. A bare
    // name without a folder means the device of that name in /dev (except on
    // Windows, where COM3 is the name itself).
    void OpenDevice(const QString& path);

    void ClearPortChecks();

    // Shutdown: close the port if it is open. No reopening after this.
    void Close();

    const LinkStatus& status() const { return status_; }
    // The path OpenDevice opened and keeps open, or empty.
    QString openDevicePath() const;

    // The system's serial ports as last listed (at the probe, or refresh).
    const QList<SystemPortInfo>& systemPortList() const { return systemList_; }
    void refreshSystemPorts();

    // Whether the probe skips a COM port at its usual name that the system
    // does not list; on for Linux.
    void setSkipUnlistedDefaults(bool skip) { skipUnlistedDefaults_ = skip; }

    // How often a lost device is looked for again.
    static constexpr int kReopenIntervalMs = 1000;

signals:
    void portListChanged();
    void systemPortsChanged();
    void statusChanged(const LinkStatus& status);

private:
    // What the program opens: a port number, or a path when port is 0.
    struct Target {
        int port = 0;
        QString path;
        QString name;
    };
    enum class Failure {
        None,
        NoDevice,
        NoUart,
        Error
    };

    static std::size_t index(int port) { return static_cast<std::size_t>(port - 1); }
    void setStatus(LinkStatus status);
    void applyBoardSettingsAndOpen(const Target& target);
    bool isUnlistedDefault(int port) const;
    QStringList probeReasons() const;
    void open(const Target& target);
    // The port is open now: check its item and say so.
    void markOpen(bool reconnected);
    void onLost(const QString& reason);
    void tryReopen();

    SerialPort& port_;
    const SystemPorts* systemPorts_;
    QList<SystemPortInfo> systemList_;
    std::array<bool, kPortCount> enabled_{};
    std::array<bool, kPortCount> checked_{};
    std::array<QString, kPortCount> reasons_{};
    std::array<Failure, kPortCount> failures_{};
    Target target_;
    LinkStatus status_;
    QTimer reopenTimer_;
    bool shutDown_ = false;
#ifdef Q_OS_LINUX
    bool skipUnlistedDefaults_ = true;
#else
    bool skipUnlistedDefaults_ = false;
#endif
};
