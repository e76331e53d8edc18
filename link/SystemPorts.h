#pragma once
// The serial ports the system has, as the Port menu offers them below COM1
// to COM8. The program asks Qt (QtSystemPorts); tests list ports of their
// own.

#include <QList>
#include <QString>

struct SystemPortInfo {
    QString device; // /dev/ttyUSB0, COM3
    QString name; // ttyUSB0
    QString description; // FT232R USB UART, may be empty
    bool usb = false;
    // A name that stays with this adapter when it is pulled and plugged in
    // again (/dev/serial/by-id/...), or empty when the system has none.
    QString byIdPath;

    // The path the program opens it by: the stable one where there is one.
    QString openPath() const { return byIdPath.isEmpty() ? device : byIdPath; }
    // "ttyUSB0 — FT232R USB UART", or just the name without a description.
    QString label() const;
};

class SystemPorts {
public:
    virtual ~SystemPorts() = default;
    // USB adapters first, then the others, each group by name.
    virtual QList<SystemPortInfo> list() const = 0;
};

// Orders ports as list() promises.
void sortSystemPorts(QList<SystemPortInfo>& ports);

// The entry of `ports` that `path` names (its device or its stable path).
const SystemPortInfo* findSystemPort(const QList<SystemPortInfo>& ports, const QString& path);
