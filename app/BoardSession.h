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
#include "link/SystemPorts.h"
#include "telemetry/Decoder.h"

#include <QObject>

#include <memory>

class Form1;
class RecordingControl;

class BoardSession : public QObject {
    Q_OBJECT
public:
    // `systemPorts` lists the system's serial ports for the Port menu; by
    // default Qt's list of this machine's ports.
    BoardSession(Form1& view, std::unique_ptr<SerialBackend> backend, PortMap ports,
                 std::unique_ptr<SystemPorts> systemPorts = {}, QObject* parent = nullptr);
    ~BoardSession() override;

    SerialPort& port() { return *port_; }
    PortConnection& connection() { return *connection_; }
    DeviceCommands& commands() { return commands_; }
    Decoder& decoder() { return decoder_; }
    ReceivePump& pump() { return *pump_; }
    DataFreshness& freshness() { return *freshness_; }

    // Shows the link's state and, once the board is silent, for how long;
    // greys the readouts while they are not live (not during a replay).
    void showLinkState();

    // Open `path` at start instead of probing COM1..COM8 (the command line's
    // --port PATH). Call before Form1::Load().
    void openDeviceAtStart(const QString& path) { startDevice_ = path; }

    // Whether the board's start-up commands have gone out in this run.
    bool boardSetUp() const { return setUpSent_; }

    // Another reader of every received byte, after the decoder.
    void addByteConsumer(ByteConsumer& consumer) { pump_->addConsumer(consumer); }
    void removeByteConsumer(ByteConsumer& consumer) { pump_->removeConsumer(consumer); }

    // Recording, replay and the chart image.
    RecordingControl& recording() { return *recording_; }

    // The load sequence's port steps: enable the items, probe, open the
    // lowest port that opened. Skipped while a replay plays.
    void openFirstPort();

private:
    class DecoderFeed;

    void onLoadFinished();
    void onStatus(const LinkStatus& status);
    void showSetUpChoices();
    void sendSetUp();
    void syncPortMenu();
    void syncSystemPorts();
    void onSampleRate();
    void onGraphSpeed();
    void shutDown();

    Form1& view_;
    std::unique_ptr<SystemPorts> systemPorts_;
    std::unique_ptr<SerialPort> port_;
    std::unique_ptr<PortConnection> connection_;
    DeviceCommands commands_;
    Decoder decoder_;
    std::unique_ptr<DecoderFeed> decoderFeed_;
    std::unique_ptr<ReceivePump> pump_;
    std::unique_ptr<DataFreshness> freshness_;
    QString startDevice_;
    bool loaded_ = false;
    bool setUpSent_ = false;
    std::unique_ptr<RecordingControl> recording_;
};
