#include "app/BoardSession.h"

#include "app/RecordingControl.h"
#include "link/QtSystemPorts.h"
#include "protocol/CommandTexts.h"

BoardSession::BoardSession(BoardView& view, std::unique_ptr<SerialBackend> backend, PortMap ports,
                           std::unique_ptr<SystemPorts> systemPorts, QObject* parent)
    : QObject(parent)
    , view_(view)
    , systemPorts_(systemPorts ? std::move(systemPorts) : std::make_unique<QtSystemPorts>())
    , port_(std::make_unique<SerialPort>(std::move(backend), std::move(ports)))
    , connection_(std::make_unique<PortConnection>(*port_, systemPorts_.get()))
    , commands_(*port_)
    , freshness_(std::make_unique<DataFreshness>())
{
    clock_.start();
    pump_ = std::make_unique<ReceivePump>(*port_, pipeline_, [this] { return nowMs(); });
    port_->setObjectName(QStringLiteral("MSComm1"));
    pipeline_.addByteConsumer(*freshness_);
    pipeline_.addReadingConsumer(*freshness_);
    commands_.setSentObserver([this](QByteArrayView written) { pipeline_.commandSent(written, nowMs()); });
    recording_ = std::make_unique<RecordingControl>(*this);

    connect(connection_.get(), &PortConnection::portListChanged, this, &BoardSession::syncPortMenu);
    connect(connection_.get(), &PortConnection::systemPortsChanged, this, &BoardSession::syncSystemPorts);
    connect(connection_.get(), &PortConnection::statusChanged, this, &BoardSession::onStatus);
    connect(freshness_.get(), &DataFreshness::changed, this, &BoardSession::showLinkState);
    syncPortMenu();
    showLinkState();
}

// A port chosen ends a replay and opens that port.
void BoardSession::chooseComPort(int port)
{
    recording_->stopReplay(RecordingControl::StayClosed);
    connection_->OpenPort(static_cast<std::uint8_t>(port));
}

void BoardSession::chooseDevice(const QString& path)
{
    recording_->stopReplay(RecordingControl::StayClosed);
    connection_->OpenDevice(path);
}

void BoardSession::rescanPorts()
{
    recording_->stopReplay(RecordingControl::StayClosed);
    connection_->ProbeAndOpen();
}

void BoardSession::zero()
{
    commands_.SendCommand(commands::Zero);
}

void BoardSession::fivePercentCal()
{
    commands_.SendCommand(commands::FivePercentCal);
}

void BoardSession::chooseN2o(const QString& item)
{
    settings_.n2o = item;
    commands_.SendCommand(compensationCommand(commands::N2oPrefix, item));
}

void BoardSession::chooseO2(const QString& item)
{
    settings_.o2 = item;
    commands_.SendCommand(compensationCommand(commands::O2Prefix, item));
}

BoardSession::~BoardSession()
{
    recording_.reset();
    commands_.setSentObserver({});
    pipeline_.removeByteConsumer(*freshness_);
    pipeline_.removeReadingConsumer(*freshness_);
    connection_->Close();
}

void BoardSession::openFirstPort()
{
    if (!recording_->portsWanted())
        return; // a replay plays instead
    if (startDevice_.isEmpty()) {
        connection_->ProbeAndOpen();
        return;
    }
    // The operator named the device: no probe, every COM item stays usable.
    connection_->EnableAll();
    connection_->refreshSystemPorts();
    connection_->OpenDevice(startDevice_);
}

// The load sequence's last steps. The board is set up once per run, on the
// first port that opens: now, when the load sequence opened one (after the
// grid, as ever), or later when the operator opens one. A recording asked
// for at start begins first, so it holds the start-up commands.
void BoardSession::finishLoad()
{
    recording_->loadDone();
    loaded_ = true;
    if (port_->PortOpen())
        sendSetUp();
    else
        showSetUpChoices();
}

void BoardSession::onStatus(const LinkStatus& status)
{
    freshness_->setPortOpen(status.state == LinkStatus::State::Open);
    showLinkState();
    syncSystemPorts();
    // A port reopened after a pull finds the board set up already.
    if (loaded_ && !setUpSent_ && status.state == LinkStatus::State::Open && !status.reconnected)
        sendSetUp();
}

void BoardSession::showSpeed(const QString& text)
{
    settings_.waveformRate = text;
    view_.setSpeedText(text);
}

void BoardSession::showFlow(const QString& text)
{
    settings_.sampleFlow = text;
    view_.setFlowText(text);
}

void BoardSession::showN2o(const QString& item)
{
    settings_.n2o = item;
    view_.showN2oItem(item);
}

void BoardSession::showO2(const QString& item)
{
    settings_.o2 = item;
    view_.showO2Item(item);
}

void BoardSession::showSetUpChoices()
{
    showSpeed(QStringLiteral("50"));
    // Showing the start-up choices is not a choice of the operator: no
    // command goes out for them.
    showN2o(QStringLiteral("0%"));
    showO2(QStringLiteral("20%"));
}

void BoardSession::sendSetUp()
{
    setUpSent_ = true;
    // Clicks while no port was open may have moved the labels; the board
    // gets the start-up values and the labels show them.
    if (settings_.sampleFlow != QStringLiteral("100"))
        showFlow(QStringLiteral("100"));
    showSpeed(QStringLiteral("50"));
    commands_.SendCommand(commands::StartRate50);
    commands_.SendCommand(commands::StartFlow100);
    commands_.SendCommand(commands::StartT7);
    showN2o(QStringLiteral("0%"));
    commands_.SendCommand(compensationCommand(commands::N2oPrefix, QStringLiteral("0%")));
    showO2(QStringLiteral("20%"));
    commands_.SendCommand(compensationCommand(commands::O2Prefix, QStringLiteral("20%")));
}

void BoardSession::syncPortMenu()
{
    for (int k = 1; k <= kPortCount; ++k) {
        view_.setPortItem(k, connection_->isEnabled(k), connection_->isChecked(k));
        const std::optional<QString> device = port_->ports().device(k);
        QString tip = connection_->reason(k);
        if (tip.isEmpty())
            tip = device ? tr("%1 is %2").arg(portCaption(k), *device) : tr("%1 has no device").arg(portCaption(k));
        view_.setPortItemTip(k, tip);
    }
}

void BoardSession::syncSystemPorts()
{
    const QString open = connection_->openDevicePath();
    QList<SystemPortItem> items;
    for (const SystemPortInfo& info : connection_->systemPortList()) {
        SystemPortItem item;
        item.label = info.label();
        item.path = info.openPath();
        item.tip = info.byIdPath.isEmpty() ? info.device : tr("%1 (%2)").arg(info.byIdPath, info.device);
        item.checked = !open.isEmpty() && (open == info.openPath() || open == info.device);
        items.append(item);
    }
    view_.setSystemPorts(items);
}

void BoardSession::nextSampleFlow()
{
    const LabelStep step = nextFlowStep(settings_.sampleFlow);
    showFlow(step.label);
    commands_.SendCommand(step.command);
}

void BoardSession::nextWaveformRate()
{
    const LabelStep step = nextSpeedStep(settings_.waveformRate);
    showSpeed(step.label);
    commands_.SendCommand(step.command);
}

void BoardSession::setReplaying(bool replaying)
{
    freshness_->setReplaying(replaying);
    showLinkState();
}

void BoardSession::setReplayPaused(bool paused)
{
    freshness_->setReplayPaused(paused);
}

std::optional<RecordingSession::PortInUse> BoardSession::portInUse() const
{
    if (!port_->PortOpen())
        return std::nullopt;
    return PortInUse{connection_->status().port, port_->deviceName()};
}

void BoardSession::leavePortsForReplay()
{
    // Only a replay started while the ports are in use has a port to go back to.
    const LinkStatus& link = connection_->status();
    portBeforeReplay_ = link.state == LinkStatus::State::NoPort ? 0 : link.port;
    deviceBeforeReplay_ = connection_->openDevicePath();
    if (loaded_)
        connection_->OpenPort(0); // closes it, no reopening
}

void BoardSession::returnToPorts()
{
    if (portBeforeReplay_ > 0)
        connection_->OpenPort(static_cast<std::uint8_t>(portBeforeReplay_));
    else if (!deviceBeforeReplay_.isEmpty())
        connection_->OpenDevice(deviceBeforeReplay_);
    else
        openFirstPort();
}

void BoardSession::showLinkState()
{
    QString text = connection_->status().text();
    if (const QString silence = freshness_->silenceText(); !silence.isEmpty())
        text += QStringLiteral(", ") + silence;
    view_.showLinkStatus(text);
    view_.showReadoutsStale(freshness_->isStale());
    for (int r = 0; r < kReadoutCount; ++r)
        view_.showReadoutStale(static_cast<Readout>(r), freshness_->isReadoutStale(static_cast<Readout>(r)));
}

void BoardSession::shutDown()
{
    // Bytes still waiting for a batch belong in the recording.
    port_->readNow();
    recording_->end();
    connection_->Close();
}
