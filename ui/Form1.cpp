#include "ui/Form1.h"

#include "link/PortNames.h"
#include "ui/AboutBox.h"
#include "ui/CaptionButton.h"
#include "ui/Artwork.h"
#include "ui/ClockText.h"
#include "ui/Colours.h"
#include "ui/Fonts.h"
#include "ui/ReadoutLabel.h"
#include "ui/ShapeRect.h"
#include "ui/Twips.h"
#include "ui/WaveformChart.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>

namespace {

constexpr int kClientWidthTwips = 9408;
constexpr int kClientHeightTwips = 7404;
constexpr int kStatusBarTwips = 372;

void setTextColour(QWidget* w, const QColor& colour)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, colour);
    pal.setColor(QPalette::Text, colour);
    w->setPalette(pal);
}

void setTextRole(QWidget* w, QPalette::ColorRole role)
{
    setTextColour(w, w->palette().color(role));
}

} // namespace

Form1::Form1(std::unique_ptr<SerialBackend> backend, QWidget* parent)
    : QMainWindow(parent,
                  Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                      | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
    , port_(std::make_unique<SerialPort>(std::move(backend)))
    , connection_(std::make_unique<PortConnection>(*port_))
    , commands_(*port_)
    , decoder_(*this)
    , receiver_(std::make_unique<ReceiveHandler>(*port_, decoder_))
{
    setObjectName(QStringLiteral("Form1"));
    port_->setObjectName(QStringLiteral("MSComm1"));
    setWindowTitle(QStringLiteral("TALVO_2_PC"));
    setWindowIcon(programIcon());
    setFont(arial(9.6));

    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    client->setFixedSize(twips(kClientWidthTwips), twips(kClientHeightTwips) - twips(kStatusBarTwips));
    client->setAutoFillBackground(true);
    client->setBackgroundRole(QPalette::Button);
    setCentralWidget(client);

    buildControls(client);
    buildMenus();
    buildStatusBar();

    setFixedSize(client->width(), menuBar()->sizeHint().height() + client->height() + statusBar()->height());

    connect(connection_.get(), &PortConnection::portListChanged, this, &Form1::syncPortMenu);
    connect(connection_.get(), &PortConnection::statusChanged, this, &Form1::showLinkStatus);
    syncPortMenu();
    showLinkStatus(connection_->status());

    rtcTimer_.setObjectName(QStringLiteral("RTC_Timer"));
    rtcTimer_.setInterval(kClockIntervalMs);
    connect(&rtcTimer_, &QTimer::timeout, this, &Form1::tickClock);
    rtcTimer_.start();
}

Form1::~Form1()
{
    if (about_)
        delete about_.data();
    connection_->Close();
}

void Form1::buildControls(QWidget* client)
{
    const auto place = [&](QWidget* w, const char* name, const QRect& geometry) {
        w->setObjectName(QLatin1String(name));
        w->setGeometry(geometry);
        return w;
    };
    // Caption and axis labels: application-workspace text on an opaque 3-D face.
    const auto caption = [&](const char* name, const QString& text, const QRect& geometry, const QFont& font,
                             Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop) {
        auto* l = new QLabel(text, client);
        place(l, name, geometry);
        l->setFont(font);
        l->setAlignment(align);
        l->setWordWrap(true);
        l->setAutoFillBackground(true);
        l->setBackgroundRole(QPalette::Button);
        setTextRole(l, QPalette::Dark);
        return l;
    };
    const auto readout = [&](const char* name, const QString& text, const QRect& geometry, const QFont& font,
                             const QColor& colour) {
        auto* r = new ReadoutLabel(text, client);
        place(r, name, geometry);
        r->setFont(font);
        setTextColour(r, colour);
        return r;
    };
    std::vector<QWidget*> shapes;
    const auto shape = [&](const char* name, const QRect& geometry, const QColor& colour) {
        shapes.push_back(place(new ShapeRect(colour, 2, client), name, geometry));
    };
    const auto button = [&](const char* name, const QString& text, const QRect& geometry) {
        auto* b = new CaptionButton(text, client);
        place(b, name, geometry);
        b->setAutoDefault(false);
        return b;
    };

    auto* title = new QLabel(QStringLiteral("Talvo OEM  -  RK 47310  -  Evaluation Software"), client);
    place(title, "Label11", twipsRect(120, 0, 9132, 372));
    title->setFont(arial(12.6, true));
    title->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setTextColour(title, colours::darkGrey);

    shape("Shape3", twipsRect(120, 600, 2292, 1212), colours::orange);
    shape("Shape1", twipsRect(2760, 600, 1092, 1212), colours::purple);
    shape("Shape2", twipsRect(4320, 600, 1092, 1212), colours::blue);
    shape("Shape4", twipsRect(5880, 600, 3132, 1212), colours::grey);

    const auto set = [&](Readout r, ReadoutLabel* label) { readouts_[static_cast<std::size_t>(r)] = label; };
    const QFont big = arial(24, true);
    set(Readout::Etco2, readout("etco2", QStringLiteral("00"), twipsRect(240, 720, 972, 600), big, colours::orange));
    set(Readout::Inco2, readout("inco2", QStringLiteral("00"), twipsRect(1320, 720, 972, 600), big, colours::orange));
    set(Readout::Respiration,
        readout("respiration", QStringLiteral("0"), twipsRect(2880, 720, 852, 600), big, colours::purple));
    set(Readout::Fio2, readout("fio2", QStringLiteral("0"), twipsRect(4440, 720, 852, 600), big, colours::darkBlue));

    const QFont small = arial(7.8);
    caption("Label6", QStringLiteral("etCO2 [mmHg]"), twipsRect(240, 1320, 972, 492), small);
    caption("Label13", QStringLiteral("inCO2 [mmHg]"), twipsRect(1320, 1320, 972, 492), small);
    caption("Label14", QStringLiteral("Respiration Rate [bpm]"), twipsRect(2880, 1320, 852, 612), small);
    caption("Label10", QStringLiteral("FiO2 [%]"), twipsRect(4440, 1440, 732, 252), small);

    const QFont mid = arial(10.2);
    set(Readout::Pressure, readout("Pressure", QStringLiteral("0"), twipsRect(6000, 720, 852, 240), mid, colours::grey));
    set(Readout::Temperature,
        readout("Temperature", QStringLiteral("0"), twipsRect(6000, 1080, 852, 240), mid, colours::grey));
    set(Readout::Flowrate, readout("Flowrate", QStringLiteral("0"), twipsRect(6000, 1440, 852, 240), mid, colours::grey));
    caption("Label5", QStringLiteral("Ambient Pressure [mmHg]"), twipsRect(6960, 720, 1932, 252), small);
    caption("Label8", QStringLiteral("Bench Temperature [°C]"), twipsRect(6960, 1080, 1812, 252), small);
    caption("Label1", QStringLiteral("Flow"), twipsRect(6960, 1440, 1812, 252), small);

    graph_ = new WaveformChart(client);
    place(graph_, "Graph", twipsRect(120, 2040, 8892, 2652));

    const QFont axis = arial(6, true);
    caption("Label4", QStringLiteral("70"), twipsRect(9120, 2280, 252, 252), axis);
    caption("Label7", QStringLiteral("50"), twipsRect(9120, 2880, 252, 252), axis);
    caption("Label25", QStringLiteral("30"), twipsRect(9120, 3480, 252, 252), axis);
    caption("Label3", QStringLiteral("10"), twipsRect(9120, 4200, 252, 252), axis);

    const QFont setting = arial(10.8);
    speed_ = readout("Speed", QStringLiteral("50"), twipsRect(120, 4800, 972, 360), setting, colours::black);
    speed_->setToolTip(QStringLiteral("Waveform rate [Hz]"));
    caption("Label2", QStringLiteral("Hz"), twipsRect(1200, 4920, 252, 252), axis);
    QPushButton* selectSpeed = button("SelectSpeed", QStringLiteral("Graph Speed"), twipsRect(120, 5280, 972, 492));
    selectSpeed->setToolTip(QStringLiteral("Switch the waveform rate between 50 and 25 Hz"));
    flow_ = readout("Flow", QStringLiteral("100"), twipsRect(120, 5880, 972, 360), setting, colours::black);
    flow_->setToolTip(QStringLiteral("Sample flow [ml/min]"));
    caption("Label22", QStringLiteral("ml/min"), twipsRect(1200, 6000, 492, 372), axis);
    QPushButton* sampleRate = button("Command4", QStringLiteral("Sample Rate"), twipsRect(120, 6360, 972, 492));

    const QFont text = arial(9);
    ReadoutLabel* error = readout("Error", QString(), twipsRect(1680, 4800, 3732, 360), text, colours::red);
    error->setToolTip(QStringLiteral("Error text from the board"));
    set(Readout::Error, error);
    caption("Label15", QStringLiteral("Error"), twipsRect(4680, 5160, 732, 252), small, Qt::AlignRight | Qt::AlignTop);
    ReadoutLabel* status = readout("Status", QString(), twipsRect(1680, 5520, 3732, 360), text, colours::red);
    status->setToolTip(QStringLiteral("Status text from the board"));
    set(Readout::Status, status);
    caption("Label16", QStringLiteral("Status"), twipsRect(4680, 5880, 732, 252), small, Qt::AlignRight | Qt::AlignTop);

    combo1_ = new QComboBox(client);
    place(combo1_, "Combo1", twipsRect(2520, 6360, 1212, 312));
    combo1_->addItems({QStringLiteral("0%"), QStringLiteral("10%"), QStringLiteral("20%"), QStringLiteral("30%"),
                       QStringLiteral("40%"), QStringLiteral("50%"), QStringLiteral("60%"), QStringLiteral("70%"),
                       QStringLiteral("80%")});
    combo1_->setCurrentIndex(-1);
    caption("Label17", QStringLiteral("N2O Compensation"), twipsRect(2520, 6720, 1452, 252), small);
    combo2_ = new QComboBox(client);
    place(combo2_, "Combo2", twipsRect(4200, 6360, 1212, 312));
    combo2_->addItems({QStringLiteral("20%"), QStringLiteral("30%"), QStringLiteral("40%"), QStringLiteral("50%"),
                       QStringLiteral("60%"), QStringLiteral("70%"), QStringLiteral("80%"), QStringLiteral("90%")});
    combo2_->setCurrentIndex(-1);
    caption("Label19", QStringLiteral("O2 Compensation"), twipsRect(4200, 6720, 1452, 252), small);

    QPushButton* fio2Cal = button("Command3", QStringLiteral("FiO2 Cal"), twipsRect(6360, 4800, 732, 492));
    QPushButton* fiveCal = button("Command2", QStringLiteral("5% Cal"), twipsRect(7320, 4800, 732, 492));
    QPushButton* zero = button("Zero", QStringLiteral("Zero Cal"), twipsRect(8280, 4800, 732, 492));

    auto* image = new QLabel(client);
    place(image, "Image1", twipsRect(6360, 5880, 2640, 600));
    image->setPixmap(logoPixmap(image->size(), devicePixelRatioF()));

    // The frames stay visible where the caption labels below them reach their edge.
    for (QWidget* frame : shapes)
        frame->raise();

    // Only the buttons, lists and the chart take the keyboard focus, in this order.
    const std::array<QWidget*, 8> focusOrder = {selectSpeed, graph_, combo1_, combo2_, zero, fiveCal, fio2Cal, sampleRate};
    for (QWidget* w : focusOrder)
        w->setFocusPolicy(Qt::StrongFocus);
    for (std::size_t i = 1; i < focusOrder.size(); ++i)
        setTabOrder(focusOrder[i - 1], focusOrder[i]);
    selectSpeed->setFocus();

    connect(zero, &QPushButton::clicked, this, &Form1::onZero);
    connect(fiveCal, &QPushButton::clicked, this, &Form1::onFiveCal);
    connect(sampleRate, &QPushButton::clicked, this, &Form1::onSampleRate);
    connect(selectSpeed, &QPushButton::clicked, this, &Form1::onGraphSpeed);
    connect(combo1_, &QComboBox::activated, this, &Form1::onN2oChosen);
    connect(combo2_, &QComboBox::activated, this, &Form1::onO2Chosen);
    // "FiO2 Cal" has no action on this board.
}

void Form1::buildMenus()
{
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("menDatei"));
    QAction* exit = file->addAction(QStringLiteral("&Exit"));
    exit->setObjectName(QStringLiteral("menEnde"));
    connect(exit, &QAction::triggered, this, &Form1::Shutdown);

    QMenu* portMenu = menuBar()->addMenu(QStringLiteral("&Port"));
    portMenu->setObjectName(QStringLiteral("menPort"));
    for (int k = 1; k <= kPortCount; ++k) {
        QAction* item = portMenu->addAction(portCaption(k));
        item->setObjectName(QStringLiteral("setCOM%1").arg(k));
        item->setCheckable(true);
        const std::optional<QString> device = deviceForPort(k);
        item->setStatusTip(device ? QStringLiteral("%1 is %2").arg(portCaption(k), *device)
                                  : QStringLiteral("%1 has no device").arg(portCaption(k)));
        connect(item, &QAction::triggered, this, [this, k] { connection_->OpenPort(static_cast<std::uint8_t>(k)); });
        portActions_[static_cast<std::size_t>(k - 1)] = item;
    }

    QAction* about = menuBar()->addAction(QStringLiteral("&About"));
    about->setObjectName(QStringLiteral("menAbout"));
    connect(about, &QAction::triggered, this, &Form1::showAbout);
}

void Form1::buildStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StsBar1"));
    bar->setFixedHeight(twips(kStatusBarTwips));
    bar->setSizeGripEnabled(false);
    clock_ = new QLabel(bar);
    clock_->setObjectName(QStringLiteral("clock"));
    bar->addWidget(clock_, 1);
    linkIndicator_ = new QLabel(bar);
    linkIndicator_->setObjectName(QStringLiteral("linkIndicator"));
    bar->addPermanentWidget(linkIndicator_);
}

void Form1::syncPortMenu()
{
    for (int k = 1; k <= kPortCount; ++k) {
        QAction* item = portAction(k);
        item->setEnabled(connection_->isEnabled(k));
        item->setChecked(connection_->isChecked(k));
    }
}

void Form1::showLinkStatus(const LinkStatus& status)
{
    const QString text = status.text();
    linkIndicator_->setText(text);
    linkIndicator_->setToolTip(text);
}

void Form1::tickClock()
{
    clock_->setText(clockText(QTime::currentTime(), QLocale()));
}

void Form1::Load()
{
    connection_->EnableAll();
    const std::uint8_t found = connection_->ProbePorts();
    connection_->OpenPort(found);
    graph_->DrawGrid();
    setUpBoard();
}

void Form1::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (centred_)
        return;
    // Centred on the screen when first shown, once the frame's size is known.
    centred_ = true;
    if (const QScreen* screen = this->screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void Form1::setUpBoard()
{
    speed_->setText(QStringLiteral("50"));
    commands_.SendCommand(commands::StartRate50);
    commands_.SendCommand(commands::StartFlow100);
    commands_.SendCommand(commands::StartT7);
    // Showing the start-up choices is not a choice of the operator: only the
    // commands below go out.
    combo1_->setCurrentIndex(combo1_->findText(QStringLiteral("0%")));
    commands_.SendCommand(compensationCommand(commands::N2oPrefix, combo1_->currentText()));
    combo2_->setCurrentIndex(combo2_->findText(QStringLiteral("20%")));
    commands_.SendCommand(compensationCommand(commands::O2Prefix, combo2_->currentText()));
}

void Form1::showReadout(Readout readout, const QString& text)
{
    readouts_[static_cast<std::size_t>(readout)]->setText(text);
}

void Form1::plotSample(int value)
{
    graph_->PlotSample(value);
}

void Form1::onZero()
{
    commands_.SendCommand(commands::Zero);
}

void Form1::onFiveCal()
{
    commands_.SendCommand(commands::FivePercentCal);
}

void Form1::onSampleRate()
{
    const LabelStep step = nextFlowStep(flow_->text());
    flow_->setText(step.label);
    commands_.SendCommand(step.command);
}

void Form1::onGraphSpeed()
{
    const LabelStep step = nextSpeedStep(speed_->text());
    speed_->setText(step.label);
    commands_.SendCommand(step.command);
}

void Form1::onN2oChosen(int index)
{
    commands_.SendCommand(compensationCommand(commands::N2oPrefix, combo1_->itemText(index)));
}

void Form1::onO2Chosen(int index)
{
    commands_.SendCommand(compensationCommand(commands::O2Prefix, combo2_->itemText(index)));
}

void Form1::showAbout()
{
    if (!about_) {
        about_ = new AboutBox(this);
        about_->move(frameGeometry().center() - about_->rect().center());
    }
    about_->show();
    about_->raise();
    about_->activateWindow();
}

void Form1::Shutdown()
{
    if (ended_)
        return;
    ended_ = true;
    connection_->Close();
    rtcTimer_.stop();
    if (about_)
        about_->close();
    close();
    emit ended();
}

void Form1::closeEvent(QCloseEvent* event)
{
    Shutdown();
    event->accept();
}
