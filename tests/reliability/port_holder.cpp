// Another program that has a serial device open, the way a terminal program
// holds it: QSerialPort's lock file plus an exclusive open. With --ours it
// opens the device as this program does (QtSerialBackend), to leave behind
// what this program leaves when it is killed. It says "holding" once it has
// the device and lets go when its standard input closes.

#include "link/QtSerialBackend.h"
#include "link/SerialError.h"

#include <QCoreApplication>
#include <QSerialPort>

#include <cstdio>
#include <cstring>
#include <memory>
#include <unistd.h>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const bool ours = argc == 3 && std::strcmp(argv[1], "--ours") == 0;
    if (argc != 2 && !ours) {
        std::fprintf(stderr, "usage: talvo_port_holder [--ours] DEVICE\n");
        return 2;
    }
    const QString device = QString::fromLocal8Bit(argv[argc - 1]);
    QSerialPort port(device);
    QtSerialBackend backend;
    if (ours) {
        try {
            backend.open(device, LineSettings{});
        } catch (const SerialError& e) {
            std::fprintf(stderr, "cannot open %s: %s\n", argv[argc - 1], qPrintable(e.message()));
            return 1;
        }
    } else if (!port.open(QIODevice::ReadWrite)) {
        std::fprintf(stderr, "cannot open %s: %s\n", argv[argc - 1], qPrintable(port.errorString()));
        return 1;
    }
    std::printf("holding\n");
    std::fflush(stdout);
    char c;
    while (::read(STDIN_FILENO, &c, 1) > 0) { }
    return 0;
}
