#include "app/BoardSession.h"

#include "app/RecordingControl.h"
#include "link/NetworkAddress.h"
#include "link/QtSystemPorts.h"
#include "protocol/CommandTexts.h"

#include <utility>

BoardSession::BoardSession(BoardView& view, std::unique_ptr<SerialBackend> backend, PortMap ports,
                           std::unique_ptr<SystemPorts> systemPorts, QObject* parent)
    : QObject(parent)
    , view_(view)
    , systemPorts_(systemPorts ? std::move(systemPorts) : std::make_unique<QtSystemPorts>())
    , freshness_(std::make_unique<DataFreshness>())
{
    clock_.start();
    const BoardLink::Clock clock = [this] { return nowMs(); };
    serial_ = std::make_unique<SerialLink>(std::move(backend), std::move(ports), systemPorts_.get(), pipeline_, clock);
    network_ = std::make_unique<NetworkLink>(pipeline_, clock);
    link_ = serial_.get();
    pipeline_.addByteConsumer(*freshness_);
    pipeline_.addReadingConsumer(*freshness_);
    recording_ = std::make_unique<RecordingControl>(*this);

    PortConnection* connection = &serial_->connection();
    connect(connection, &PortConnection::portListChanged, this, &BoardSession::syncPortMenu);
    connect(connection, &PortConnection::systemPortsChanged, this, &BoardSession::syncSystemPorts);
    followStatus(*serial_);
    followStatus(*network_);
    connect(freshness_.get(), &DataFreshness::changed, this, &BoardSession::showLinkState);
    syncPortMenu();
    showLinkState();
}

BoardSession::~BoardSession()
{
    recording_.reset();
    pipeline_.removeByteConsumer(*freshness_);
    pipeline_.removeReadingConsumer(*freshness_);
    network_->disconnect(this);
    serial_->shutDown();
}

void BoardSession::followStatus(BoardLink& link)
{
    connect(&link, &BoardLink::statusChanged, this, [this, &link](const LinkStatus& status) { onStatus(link, status); });
}

void BoardSession::useLink(BoardLink& next)
{
    if (link_ == &next)
        return;
    BoardLink& before = *link_;
    link_ = &next;
    lastStatus_ = {};
    before.close();
}

void BoardSession::openDeviceOrServer(const QString& path)
{
    if (isNetworkAddress(path)) {
        useLink(*network_);
        network_->open(path);
        return;
    }
    useLink(*serial_);
    serial_->connection().OpenDevice(path);
}

// A port chosen ends a replay and opens that port.
void BoardSession::chooseComPort(int port)
{
    recording_->stopReplay(RecordingControl::AfterReplay::StayClosed);
    useLink(*serial_);
    serial_->connection().OpenPort(static_cast<std::uint8_t>(port));
}

void BoardSession::chooseDevice(const QString& path)
{
    recording_->stopReplay(RecordingControl::AfterReplay::StayClosed);
    openDeviceOrServer(path);
}

void BoardSession::rescanPorts()
{
    recording_->stopReplay(RecordingControl::AfterReplay::StayClosed);
    useLink(*serial_);
    serial_->connection().ProbeAndOpen();
}

void BoardSession::send(QByteArrayView command)
{
    link_->send(command);
}

void BoardSession::zero()
{
    send(commands::Zero);
}

void BoardSession::fivePercentCal()
{
    send(commands::FivePercentCal);
}

void BoardSession::chooseN2o(N2oCompensation n2o)
{
    settings_.n2o = n2o;
    send(commandFor(n2o));
}

void BoardSession::chooseO2(O2Compensation o2)
{
    settings_.o2 = o2;
    send(commandFor(o2));
}

void BoardSession::openFirstPort()
{
    if (playback_)
        return; // a replay plays instead
    if (startDevice_.isEmpty()) {
        useLink(*serial_);
        serial_->connection().ProbeAndOpen();
        return;
    }
    // The operator named the device: no probe, every COM item stays usable.
    serial_->connection().EnableAll();
    serial_->connection().refreshSystemPorts();
    openDeviceOrServer(startDevice_);
}

// The load sequence's last steps. The board is set up once per run, on the
// first port that opens: now, when the load sequence opened one (after the
// grid, as ever), or later when the operator opens one (or a server answers).
// A recording asked for at start begins first, so it holds the start-up
// commands.
void BoardSession::finishLoad()
{
    recording_->loadDone();
    loaded_ = true;
    if (link_->isOpen())
        sendSetUp();
    else
        showSetUpChoices();
}

void BoardSession::onStatus(const BoardLink& from, const LinkStatus& status)
{
    if (&from != link_)
        return; // a link put aside closing
    // A note added to an open link's status (a server that sends nothing)
    // is no new opening: the silence goes on being counted.
    LinkStatus withoutNote = status;
    withoutNote.note = lastStatus_.note;
    const bool onlyNoteChanged = status.state == LinkStatus::State::Open && withoutNote == lastStatus_;
    lastStatus_ = status;
    if (!onlyNoteChanged)
        freshness_->setPortOpen(status.state == LinkStatus::State::Open);
    showLinkState();
    syncSystemPorts();
    emit linkStatusChanged(status);
    // A port reopened after a pull finds the board set up already.
    if (loaded_ && !setUpSent_ && status.state == LinkStatus::State::Open && !status.reconnected)
        sendSetUp();
}

void BoardSession::showSpeed(WaveformRate rate)
{
    settings_.waveformRate = rate;
    view_.setSpeedText(labelOf(rate));
}

void BoardSession::showFlow(SampleFlow flow)
{
    settings_.sampleFlow = flow;
    view_.setFlowText(labelOf(flow));
}

void BoardSession::showN2o(N2oCompensation n2o)
{
    settings_.n2o = n2o;
    view_.showN2oItem(itemOf(n2o));
}

void BoardSession::showO2(O2Compensation o2)
{
    settings_.o2 = o2;
    view_.showO2Item(itemOf(o2));
}

void BoardSession::showSetUpChoices()
{
    showSpeed(kStartUpWaveformRate);
    // Showing the start-up choices is not a choice of the operator: no
    // command goes out for them.
    showN2o(kStartUpN2o);
    showO2(kStartUpO2);
}

void BoardSession::sendSetUp()
{
    setUpSent_ = true;
    // Clicks while no port was open may have moved the labels; the board
    // gets the start-up values and the labels show them.
    if (settings_.sampleFlow != kStartUpSampleFlow)
        showFlow(kStartUpSampleFlow);
    showSpeed(kStartUpWaveformRate);
    send(commands::StartRate50);
    send(commands::StartFlow100);
    send(commands::StartT7);
    showN2o(kStartUpN2o);
    send(commandFor(kStartUpN2o));
    showO2(kStartUpO2);
    send(commandFor(kStartUpO2));
}

void BoardSession::syncPortMenu()
{
    const PortConnection& connection = serial_->connection();
    for (int k = 1; k <= kPortCount; ++k) {
        view_.setPortItem(k, connection.isEnabled(k), connection.isChecked(k));
        const std::optional<QString> device = serial_->port().ports().device(k);
        QString tip = connection.reason(k);
        if (tip.isEmpty())
            tip = device ? tr("%1 is %2").arg(portCaption(k), *device) : tr("%1 has no device").arg(portCaption(k));
        view_.setPortItemTip(k, tip);
    }
}

void BoardSession::syncSystemPorts()
{
    const QString open = serial_->connection().openDevicePath();
    QList<SystemPortItem> items;
    for (const SystemPortInfo& info : serial_->connection().systemPortList()) {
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
    const SampleFlow next = ::nextSampleFlow(settings_.sampleFlow);
    showFlow(next);
    send(commandFor(next));
}

void BoardSession::nextWaveformRate()
{
    const WaveformRate next = ::nextWaveformRate(settings_.waveformRate);
    showSpeed(next);
    send(commandFor(next));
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
    if (!link_->isOpen())
        return std::nullopt;
    return PortInUse{link_->status().port, link_->deviceName()};
}

BoardSession::LinkPlace BoardSession::placeInUse() const
{
    // A link that was tried (open, lost, failing) is tried again; one that
    // was never opened is not.
    const LinkStatus& status = link_->status();
    const bool none = status.state == LinkStatus::State::NoPort;
    if (link_ == network_.get())
        return {0, none ? QString() : network_->addressText()};
    // A port opened by its path rather than as COMk.
    return {none ? 0 : status.port, serial_->connection().openDevicePath()};
}

void BoardSession::openAgain(const LinkPlace& place)
{
    if (place.comPort > 0) {
        useLink(*serial_);
        serial_->connection().OpenPort(static_cast<std::uint8_t>(place.comPort));
    } else if (!place.device.isEmpty()) {
        openDeviceOrServer(place.device);
    } else {
        openFirstPort();
    }
}

void BoardSession::playBack(std::unique_ptr<BoardLink> replay)
{
    if (!playback_) {
        linkBeforePlayback_ = link_;
        placeBeforePlayback_ = placeInUse();
    }
    BoardLink& next = *replay;
    followStatus(next);
    const std::unique_ptr<BoardLink> replaced = std::exchange(playback_, std::move(replay));
    if (loaded_ || replaced) {
        useLink(next); // the link before closes, with no reopening
    } else {
        // Before the load sequence nothing is open yet to close, and the
        // load sequence opens nothing while a replay plays.
        link_ = &next;
        lastStatus_ = {};
    }
    onStatus(next, next.status());
}

void BoardSession::endPlayback(AfterReplay after)
{
    if (!playback_)
        return;
    useLink(*std::exchange(linkBeforePlayback_, nullptr));
    playback_.reset();
    if (after == AfterReplay::GoBack && loaded_)
        openAgain(placeBeforePlayback_);
    else
        onStatus(*link_, link_->status()); // until the operator's choice, or the load sequence, opens one
}

void BoardSession::showLinkState()
{
    QString text = link_->status().text();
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
    link_->readNow();
    recording_->end();
    serial_->shutDown();
    network_->disconnect(this);
    network_->close();
}
