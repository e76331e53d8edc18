#pragma once
// Which device each of the ports COM1 to COM8 stands for. The program builds
// one map at start (app/ reads the TALVO_COMk variables) and hands it to the
// serial port; tests build their own.

#include <QString>

#include <array>
#include <optional>

inline constexpr int kPortCount = 8;

class PortMap {
public:
    // The system's usual names: COMk on Windows, /dev/ttyS<k-1> elsewhere.
    PortMap();
    // No port has a device.
    static PortMap empty();

    // The device for port 1..8, or nothing when the port has none.
    std::optional<QString> device(int port) const;
    // An empty or missing device means the port has none. A port set this
    // way (the user's TALVO_COMk, a test's map) is no longer the system's
    // usual name for it.
    void setDevice(int port, const std::optional<QString>& device);
    // Whether port 1..8 still names the system's usual device, as nobody
    // chose another.
    bool isSystemDefault(int port) const;

    static QString systemDevice(int port);

private:
    std::array<std::optional<QString>, kPortCount> devices_;
    std::array<bool, kPortCount> systemDefault_{};
};

// "COM3" for 3.
QString portCaption(int port);
