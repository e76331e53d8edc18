/*
 * Builds the port, its connection, the receive pump and the command writer in declaration order,
 * each referring to the port, so the port is destroyed last. Connection status is forwarded, and
 * each command the writer sends is reported to the pipeline with the link's time.
 */
#include "link/SerialLink.h"

#include "telemetry/ChunkPipeline.h"

SerialLink::SerialLink(std::unique_ptr<SerialBackend> backend, PortMap ports, const SystemPorts* systemPorts,
                       ChunkPipeline& pipeline, Clock clock, QObject* parent)
    : BoardLink(pipeline, std::move(clock), parent)
    , port_(std::make_unique<SerialPort>(std::move(backend), std::move(ports)))
    , connection_(std::make_unique<PortConnection>(*port_, systemPorts))
    , pump_(std::make_unique<ReceivePump>(*port_, pipeline, [this] { return nowMs(); }))
    , commands_(std::make_unique<DeviceCommands>(*port_))
{
    port_->setObjectName(QStringLiteral("MSComm1"));
    // The observer captures this link; the destructor clears it so the writer keeps no callback
    // into a link that is going away.
    commands_->setSentObserver([this](QByteArrayView written) { this->pipeline().commandSent(written, nowMs()); });
    connect(connection_.get(), &PortConnection::statusChanged, this, &BoardLink::statusChanged);
}

SerialLink::~SerialLink()
{
    // Cleared before the members are torn down, while commands_ still exists.
    commands_->setSentObserver({});
}

void SerialLink::close()
{
    connection_->OpenPort(0);
}
