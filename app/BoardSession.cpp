#include "app/BoardSession.h"

#include "protocol/CommandTexts.h"
#include "ui/Form1.h"

class BoardSession::DecoderFeed final : public ByteConsumer {
public:
    explicit DecoderFeed(Decoder& decoder)
        : decoder_(decoder)
    {
    }
    void consume(QByteArrayView chunk) override { decoder_.feed(chunk); }

private:
    Decoder& decoder_;
};

BoardSession::BoardSession(Form1& view, std::unique_ptr<SerialBackend> backend, PortMap ports, QObject* parent)
    : QObject(parent)
    , view_(view)
    , port_(std::make_unique<SerialPort>(std::move(backend), std::move(ports)))
    , connection_(std::make_unique<PortConnection>(*port_))
    , commands_(*port_)
    , decoder_(view)
    , decoderFeed_(std::make_unique<DecoderFeed>(decoder_))
    , pump_(std::make_unique<ReceivePump>(*port_))
    , freshness_(std::make_unique<DataFreshness>())
{
    port_->setObjectName(QStringLiteral("MSComm1"));
    pump_->addConsumer(*decoderFeed_);
    pump_->addConsumer(*freshness_);

    connect(connection_.get(), &PortConnection::portListChanged, this, &BoardSession::syncPortMenu);
    connect(connection_.get(), &PortConnection::statusChanged, this, [this](const LinkStatus& status) {
        freshness_->setPortOpen(status.state == LinkStatus::State::Open);
        showLinkState();
    });
    connect(freshness_.get(), &DataFreshness::changed, this, &BoardSession::showLinkState);
    syncPortMenu();
    describePorts();
    showLinkState();

    connect(&view_, &Form1::probeRequested, this, &BoardSession::openFirstPort);
    connect(&view_, &Form1::boardSetUpRequested, this, &BoardSession::setUpBoard);
    connect(&view_, &Form1::portChosen, this,
            [this](int port) { connection_->OpenPort(static_cast<std::uint8_t>(port)); });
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
    pump_->removeConsumer(*freshness_);
    pump_->removeConsumer(*decoderFeed_);
    connection_->Close();
}

void BoardSession::openFirstPort()
{
    connection_->EnableAll();
    const std::uint8_t found = connection_->ProbePorts();
    connection_->OpenPort(found);
}

void BoardSession::setUpBoard()
{
    view_.setSpeedText(QStringLiteral("50"));
    commands_.SendCommand(commands::StartRate50);
    commands_.SendCommand(commands::StartFlow100);
    commands_.SendCommand(commands::StartT7);
    // Showing the start-up choices is not a choice of the operator: only the
    // commands below go out.
    view_.showN2oItem(QStringLiteral("0%"));
    commands_.SendCommand(compensationCommand(commands::N2oPrefix, QStringLiteral("0%")));
    view_.showO2Item(QStringLiteral("20%"));
    commands_.SendCommand(compensationCommand(commands::O2Prefix, QStringLiteral("20%")));
}

void BoardSession::syncPortMenu()
{
    for (int k = 1; k <= kPortCount; ++k)
        view_.setPortItem(k, connection_->isEnabled(k), connection_->isChecked(k));
}

void BoardSession::describePorts()
{
    for (int k = 1; k <= kPortCount; ++k) {
        const std::optional<QString> device = port_->ports().device(k);
        view_.setPortItemTip(k, device ? tr("%1 is %2").arg(portCaption(k), *device)
                                       : tr("%1 has no device").arg(portCaption(k)));
    }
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
