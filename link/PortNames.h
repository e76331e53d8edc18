#pragma once
// Which device each of the ports COM1 to COM8 stands for.
//
// Port k is the device named by the environment variable TALVO_COMk when it
// is set; an empty value means that port has no device. Otherwise it is COMk
// on Windows and /dev/ttyS<k-1> elsewhere.

#include <QString>

#include <optional>

inline constexpr int kPortCount = 8;

// The device for port 1..8, or nothing when the port has no device.
std::optional<QString> deviceForPort(int port);

// "COM3" for 3.
QString portCaption(int port);
