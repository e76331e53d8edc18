#pragma once
// The board on a serial port: the port itself (SerialPort), which port to
// use and its reopening (PortConnection), the receive pump that hands what
// comes in to the pipeline, and the device commands that write to it.

#include "link/BoardLink.h"
#include "link/DeviceCommands.h"
#include "link/PortConnection.h"
#include "link/PortMap.h"
#include "link/ReceivePump.h"
#include "link/SerialBackend.h"
#include "link/SerialPort.h"

#include <memory>

class SystemPorts;

class SerialLink final : public BoardLink {
    Q_OBJECT
public:
    // `systemPorts` lists the system's serial ports; it must outlive the link.
    SerialLink(std::unique_ptr<SerialBackend> backend, PortMap ports, const SystemPorts* systemPorts,
               ChunkPipeline& pipeline, Clock clock, QObject* parent = nullptr);
    ~SerialLink() override;

    SerialPort& port() { return *port_; }
    const SerialPort& port() const { return *port_; }
    PortConnection& connection() { return *connection_; }
    const PortConnection& connection() const { return *connection_; }

    bool isOpen() const override { return port_->PortOpen(); }
    const LinkStatus& status() const override { return connection_->status(); }
    bool send(QByteArrayView command) override { return commands_->SendCommand(command); }
    // Closes the port without reopening it; the Port menu checks nothing.
    void close() override;
    void readNow() override { port_->readNow(); }
    QString deviceName() const override { return port_->deviceName(); }

    // The program ends: the port closes for good.
    void shutDown() { connection_->Close(); }

private:
    std::unique_ptr<SerialPort> port_;
    std::unique_ptr<PortConnection> connection_;
    std::unique_ptr<ReceivePump> pump_;
    std::unique_ptr<DeviceCommands> commands_;
};
