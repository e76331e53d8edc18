#pragma once
// One run of the program with the board: owns the serial port, its
// connection (probe, open, reopen), the device commands, the decoder and the
// receive pump, and wires them to the main window, which only shows things
// and reports what the operator asks for.
//
// Received bytes go from the pump to its consumers in order: the decoder
// first, then anything else that wants every byte (see addByteConsumer).

#include "app/DataFreshness.h"
#include "link/ByteConsumer.h"
#include "link/DeviceCommands.h"
#include "link/PortConnection.h"
#include "link/PortMap.h"
#include "link/ReceivePump.h"
#include "link/SerialBackend.h"
#include "link/SerialPort.h"
#include "telemetry/Decoder.h"

#include <QObject>

#include <memory>

class Form1;

class BoardSession : public QObject {
    Q_OBJECT
public:
    BoardSession(Form1& view, std::unique_ptr<SerialBackend> backend, PortMap ports, QObject* parent = nullptr);
    ~BoardSession() override;

    SerialPort& port() { return *port_; }
    PortConnection& connection() { return *connection_; }
    DeviceCommands& commands() { return commands_; }
    Decoder& decoder() { return decoder_; }
    ReceivePump& pump() { return *pump_; }
    DataFreshness& freshness() { return *freshness_; }

    // Another reader of every received byte, after the decoder.
    void addByteConsumer(ByteConsumer& consumer) { pump_->addConsumer(consumer); }
    void removeByteConsumer(ByteConsumer& consumer) { pump_->removeConsumer(consumer); }

private:
    class DecoderFeed;

    void openFirstPort();
    void setUpBoard();
    void syncPortMenu();
    void describePorts();
    void onSampleRate();
    void onGraphSpeed();
    void shutDown();
    // The link's state and, once the board is silent, for how long.
    void showLinkState();

    Form1& view_;
    std::unique_ptr<SerialPort> port_;
    std::unique_ptr<PortConnection> connection_;
    DeviceCommands commands_;
    Decoder decoder_;
    std::unique_ptr<DecoderFeed> decoderFeed_;
    std::unique_ptr<ReceivePump> pump_;
    std::unique_ptr<DataFreshness> freshness_;
};
