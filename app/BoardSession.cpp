#include "app/BoardSession.h"

#include "app/RecordingControl.h"
#include "link/QtSystemPorts.h"
#include "protocol/CommandTexts.h"
#include "ui/Form1.h"

BoardSession::BoardSession(Form1& view, std::unique_ptr<SerialBackend> backend, PortMap ports,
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
    pipeline_.addReadingConsumer(view_);
    pipeline_.addByteConsumer(*freshness_);
    commands_.setSentObserver([this](QByteArrayView written) { pipeline_.commandSent(written, nowMs()); });
    // Made before the window's signals are wired: a recording asked for at
    // start begins just before the start-up commands.
    recording_ = std::make_unique<RecordingControl>(view_, *this);

    connect(connection_.get(), &PortConnection::portListChanged, this, &BoardSession::syncPortMenu);
    connect(connection_.get(), &PortConnection::systemPortsChanged, this, &BoardSession::syncSystemPorts);
    connect(connection_.get(), &PortConnection::statusChanged, this, &BoardSession::onStatus);
    connect(freshness_.get(), &DataFreshness::changed, this, &BoardSession::showLinkState);
    syncPortMenu();
    showLinkState();

    connect(&view_, &Form1::probeRequested, this, &BoardSession::openFirstPort);
    connect(&view_, &Form1::boardSetUpRequested, this, &BoardSession::onLoadFinished);
    // A port chosen ends a replay and opens that port.
    connect(&view_, &Form1::portChosen, this, [this](int port) {
        recording_->stopReplay(RecordingControl::StayClosed);
        connection_->OpenPort(static_cast<std::uint8_t>(port));
    });
    const auto openDevice = [this](const QString& path) {
        recording_->stopReplay(RecordingControl::StayClosed);
        connection_->OpenDevice(path);
    };
    connect(&view_, &Form1::systemPortChosen, this, openDevice);
    connect(&view_, &Form1::otherPortChosen, this, openDevice);
    connect(&view_, &Form1::rescanRequested, this, [this] {
        recording_->stopReplay(RecordingControl::StayClosed);
        connection_->ProbeAndOpen();
    });
    connect(&view_, &Form1::zeroClicked, this, [this] { commands_.SendCommand(commands::Zero); });
    connect(&view_, &Form1::fiveCalClicked, this, [this] { commands_.SendCommand(commands::FivePercentCal); });
    connect(&view_, &Form1::sampleRateClicked, this, &BoardSession::onSampleRate);
    connect(&view_, &Form1::graphSpeedClicked, this, &BoardSession::onGraphSpeed);
    connect(&view_, &Form1::n2oChosen, this,
            [this](const QString& item) { commands_.SendCommand(compensationCommand(commands::N2oPrefix, item)); });
    connect(&view_, &Form1::o2Chosen, this,
            [this](const QString& item) { commands_.SendCommand(compensationCommand(commands::O2Prefix, item)); });
    connect(&view_, &Form1::shuttingDown, this, &BoardSession::shutDown);
}

BoardSession::~BoardSession()
{
    recording_.reset();
    commands_.setSentObserver({});
    pipeline_.removeByteConsumer(*freshness_);
    pipeline_.removeReadingConsumer(view_);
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

// The load sequence's last step. The board is set up once per run, on the
// first port that opens: now, when the load sequence opened one (after the
// grid, as ever), or later when the operator opens one.
void BoardSession::onLoadFinished()
{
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

void BoardSession::showSetUpChoices()
{
    view_.setSpeedText(QStringLiteral("50"));
    // Showing the start-up choices is not a choice of the operator: no
    // command goes out for them.
    view_.showN2oItem(QStringLiteral("0%"));
    view_.showO2Item(QStringLiteral("20%"));
}

void BoardSession::sendSetUp()
{
    setUpSent_ = true;
    // Clicks while no port was open may have moved the labels; the board
    // gets the start-up values and the labels show them.
    if (view_.flowText() != QStringLiteral("100"))
        view_.setFlowText(QStringLiteral("100"));
    view_.setSpeedText(QStringLiteral("50"));
    commands_.SendCommand(commands::StartRate50);
    commands_.SendCommand(commands::StartFlow100);
    commands_.SendCommand(commands::StartT7);
    view_.showN2oItem(QStringLiteral("0%"));
    commands_.SendCommand(compensationCommand(commands::N2oPrefix, QStringLiteral("0%")));
    view_.showO2Item(QStringLiteral("20%"));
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
    QList<Form1::SystemPortItem> items;
    for (const SystemPortInfo& info : connection_->systemPortList()) {
        Form1::SystemPortItem item;
        item.label = info.label();
        item.path = info.openPath();
        item.tip = info.byIdPath.isEmpty() ? info.device : tr("%1 (%2)").arg(info.byIdPath, info.device);
        item.checked = !open.isEmpty() && (open == info.openPath() || open == info.device);
        items.append(item);
    }
    view_.setSystemPorts(items);
}

void BoardSession::onSampleRate()
{
    const LabelStep step = nextFlowStep(view_.flowText());
    view_.setFlowText(step.label);
    commands_.SendCommand(step.command);
}

void BoardSession::onGraphSpeed()
{
    const LabelStep step = nextSpeedStep(view_.speedText());
    view_.setSpeedText(step.label);
    commands_.SendCommand(step.command);
}

void BoardSession::setReplaying(bool replaying)
{
    freshness_->setReplaying(replaying);
    showLinkState();
}

void BoardSession::showLinkState()
{
    QString text = connection_->status().text();
    if (const QString silence = freshness_->silenceText(); !silence.isEmpty())
        text += QStringLiteral(", ") + silence;
    view_.showLinkStatus(text);
    view_.showReadoutsStale(freshness_->isStale());
}

void BoardSession::shutDown()
{
    connection_->Close();
}
