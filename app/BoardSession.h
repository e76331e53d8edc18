#pragma once
// One run of the program with the board: owns the board's links (the serial
// link, with its probe, opening and reopening, the network link to a serial
// device server, and a capture played back in the board's place while a
// replay runs), uses one of them at a time, holds the board's
// settings, owns the chunk pipeline with its decoder that the link in use
// feeds, and wires them to the view (ui/BoardView.h), which only shows things. The main window reports
// what the operator asks for through its signals, which app/SessionWindow
// wires to the session's intents; without a window (--no-window) the session
// runs the same way and shows nothing.
//
// Received chunks go through the pipeline: the decoder first, whose
// readings go to the reading consumers in the order they joined (the
// recorder, then the window), then the byte consumers. Commands sent join
// the readings as commandSent events. Times are milliseconds on the
// session's clock (nowMs()).

#include "app/DataFreshness.h"
#include "app/RecordingSession.h"
#include "link/BoardLink.h"
#include "link/BoardSettings.h"
#include "link/NetworkLink.h"
#include "link/PortConnection.h"
#include "link/PortMap.h"
#include "link/SerialBackend.h"
#include "link/SerialLink.h"
#include "link/SerialPort.h"
#include "link/SystemPorts.h"
#include "telemetry/ByteConsumer.h"
#include "telemetry/ChunkPipeline.h"
#include "ui/BoardView.h"

#include <QElapsedTimer>

#include <QObject>

#include <memory>

class RecordingControl;

class BoardSession : public QObject, public RecordingSession {
    Q_OBJECT
public:
    // `systemPorts` lists the system's serial ports for the Port menu; by
    // default Qt's list of this machine's ports.
    BoardSession(BoardView& view, std::unique_ptr<SerialBackend> backend, PortMap ports,
                 std::unique_ptr<SystemPorts> systemPorts = {}, QObject* parent = nullptr);
    ~BoardSession() override;

    // The link in use: the serial link unless a network address was chosen
    // or a replay plays.
    BoardLink& link() { return *link_; }
    const BoardLink& link() const { return *link_; }
    // The serial link's port and connection, whichever link is in use.
    SerialPort& port() { return serial_->port(); }
    PortConnection& connection() { return serial_->connection(); }
    NetworkLink& networkLink() { return *network_; }
    const Decoder& decoder() const override { return pipeline_.decoder(); }
    ChunkPipeline& pipeline() override { return pipeline_; }
    // The session's clock: the time the pipeline's live events carry.
    std::int64_t nowMs() const override { return clock_.elapsed(); }

    // Shows the link's state and, once the board is silent, for how long;
    // greys the readouts while they are not live, and a readout that alone
    // has stopped coming.
    void showLinkState();
    // Whether the readouts are live; tests give it a clock of their own.
    DataFreshness& freshness() { return *freshness_; }

    // Open `path` at start instead of probing COM1..COM8 (the command line's
    // --port PATH, or a serial device server's tcp://HOST:PORT). Call before
    // the load sequence.
    void openDeviceAtStart(const QString& path) { startDevice_ = path; }

    // Whether the board's start-up commands have gone out in this run.
    bool boardSetUp() const { return setUpSent_; }

    // Another reader of every received byte, after the decoder.
    void addByteConsumer(ByteConsumer& consumer) override { pipeline_.addByteConsumer(consumer); }
    void removeByteConsumer(ByteConsumer& consumer) override { pipeline_.removeByteConsumer(consumer); }
    // Another reader of every reading, command and marker, after those added before.
    void addReadingConsumer(ReadingConsumer& consumer) override { pipeline_.addReadingConsumer(consumer); }
    void removeReadingConsumer(ReadingConsumer& consumer) override { pipeline_.removeReadingConsumer(consumer); }

    // A replay feeds the pipeline instead of the port: the readouts count it as live data.
    void setReplaying(bool replaying) override;
    void setReplayPaused(bool paused) override;
    std::optional<PortInUse> portInUse() const override;
    void playBack(std::unique_ptr<BoardLink> replay) override;
    void endPlayback(AfterReplay after) override;
    // Whether a replay is the link in use.
    bool isPlayingBack() const { return playback_ != nullptr; }

    // Recording, replay and the chart image.
    RecordingControl& recording() { return *recording_; }

    // The load sequence's port steps: enable the items, probe, open the
    // lowest port that opened. Skipped while a replay plays.
    void openFirstPort();
    // The load sequence's last steps, in this order: a recording asked for
    // at start begins, then the board gets its start-up commands (or, with
    // no port open, the window shows the start-up choices).
    void finishLoad();
    // The program ends: any recording and replay end in order, then the
    // port closes for good.
    void shutDown();

    const BoardSettings& settings() const { return settings_; }

    // What the operator asks for.
    void chooseComPort(int port);
    // A device by its path, or a serial device server by tcp://HOST:PORT.
    void chooseDevice(const QString& path);
    void rescanPorts();
    void zero();
    void fivePercentCal();
    void nextSampleFlow();
    void nextWaveformRate();
    void chooseN2o(N2oCompensation n2o);
    void chooseO2(O2Compensation o2);
    // Any command text, as a procedure sends it; false when no link took it.
    bool sendCommand(QByteArrayView text) { return link_->send(text); }

signals:
    // The link in use changed its state, or another link came into use.
    void linkStatusChanged(const LinkStatus& status);

private:
    // Where a link was open: a COM port, a device by its path or a server's
    // address; neither when nothing was.
    struct LinkPlace {
        int comPort = 0;
        QString device;
    };

    // Makes `next` the link in use; the one before closes.
    void useLink(BoardLink& next);
    void followStatus(BoardLink& link);
    LinkPlace placeInUse() const;
    void openAgain(const LinkPlace& place);
    void openDeviceOrServer(const QString& path);
    void send(QByteArrayView command);
    void onStatus(const BoardLink& from, const LinkStatus& status);
    void showSetUpChoices();
    void sendSetUp();
    void syncPortMenu();
    void syncSystemPorts();
    void showSpeed(WaveformRate rate);
    void showFlow(SampleFlow flow);
    void showN2o(N2oCompensation n2o);
    void showO2(O2Compensation o2);

    BoardView& view_;
    BoardSettings settings_;
    std::unique_ptr<SystemPorts> systemPorts_;
    QElapsedTimer clock_;
    ChunkPipeline pipeline_;
    std::unique_ptr<SerialLink> serial_;
    std::unique_ptr<NetworkLink> network_;
    std::unique_ptr<BoardLink> playback_; // while a replay plays
    BoardLink* link_ = nullptr;
    LinkStatus lastStatus_; // as the link in use last told it
    std::unique_ptr<DataFreshness> freshness_;
    QString startDevice_;
    bool loaded_ = false;
    bool setUpSent_ = false;
    // The link in use before a replay, and where it was open.
    BoardLink* linkBeforePlayback_ = nullptr;
    LinkPlace placeBeforePlayback_;
    std::unique_ptr<RecordingControl> recording_;
};
