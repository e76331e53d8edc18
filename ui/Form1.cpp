/*
 * The main window. It builds a fixed-size client area from the formLayout() table, placing each
 * control in twips, then looks up the controls it needs by object name. The session-facing methods
 * forward to PortMenu, StatusBarView, RecordingMenu, the readout labels and the chart, and the
 * operator's actions leave through signals. Load() asks for the probe and board setup once the
 * window exists. Shutdown does its work only once, whether it is reached through Exit or by
 * closing the window.
 */
#include "ui/Form1.h"

#include "telemetry/Decoder.h"
#include "ui/AboutBox.h"
#include "ui/Artwork.h"
#include "ui/CaptionButton.h"
#include "ui/Fonts.h"
#include "ui/ChartImage.h"
#include "ui/FormLayout.h"
#include "ui/MarkerDialog.h"
#include "ui/ReadingText.h"
#include "ui/ReadoutLabel.h"
#include "ui/ReadoutNames.h"
#include "ui/RecordingMenu.h"
#include "ui/ShapeRect.h"
#include "ui/Twips.h"
#include "ui/WaveformChart.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>

#include <algorithm>

namespace {

void setTextColour(QWidget* w, const QColor& colour)
{
    // WindowText and Text both get the colour, so labels and lists show it alike.
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, colour);
    pal.setColor(QPalette::Text, colour);
    w->setPalette(pal);
    // On the 3-D face (the labels' own or the client area's, which a
    // transparent label inherits) Qt would paint with the button-text role.
    w->setForegroundRole(QPalette::WindowText);
}

void setTextRole(QWidget* w, QPalette::ColorRole role)
{
    setTextColour(w, w->palette().color(role));
}

QString translated(const char* text)
{
    // A null text gives an empty string; any other text is translated in the "Form1" context.
    return text ? QCoreApplication::translate("Form1", text) : QString();
}

QFont fontOf(const ControlEntry& entry, const QFont& windowFont)
{
    // An entry with no point size (zero or less) keeps the window's font.
    return entry.points > 0 ? arial(entry.points, entry.bold) : windowFont;
}

} // namespace

Form1::Form1(QWidget* parent)
    : QMainWindow(parent,
                  Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                      | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("TALVO_2_PC"));
    setWindowIcon(programIcon());
    setFont(arial(9.6));
    // The decimal point is taken once from the default locale and used for every reading.
    decimalPoint_ = decimalPointOf(QLocale());

    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    // The client's height is the client's twips less the status bar's, which the status bar fills
    // beneath.
    client->setFixedSize(twips(kClientWidthTwips), twips(kClientHeightTwips) - twips(kStatusBarTwips));
    client->setAutoFillBackground(true);
    client->setBackgroundRole(QPalette::Button);
    setCentralWidget(client);

    buildControls(client);
    buildMenus();
    statusBar_ = new StatusBarView(*statusBar());
    // M in the main window; the Trends window has its own.
    auto* marker = new QShortcut(QKeySequence(Qt::Key_M), this);
    marker->setObjectName(QStringLiteral("addMarkerShortcut"));
    connect(marker, &QShortcut::activated, this, &Form1::markerRequested);

    // Set last because it needs the menu bar's hint, the client and the status bar's height.
    setFixedSize(client->width(), menuBar()->sizeHint().height() + client->height() + statusBar()->height());
}

Form1::~Form1()
{
    // The about box, if it still exists, is deleted here before the base destructor runs.
    if (about_)
        delete about_.data();
}

void Form1::buildControls(QWidget* client)
{
    std::vector<QWidget*> frames;
    // Each table entry becomes one widget; every case of the switch sets w.
    for (const ControlEntry& entry : formLayout()) {
        const QString text = translated(entry.text);
        QWidget* w = nullptr;
        switch (entry.kind) {
        case ControlKind::Title: {
            auto* l = new QLabel(text, client);
            l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
            w = l;
            break;
        }
        case ControlKind::Frame:
            w = new ShapeRect(entry.colour, 2, client);
            // Frames are collected here so they can be raised above the captions afterwards.
            frames.push_back(w);
            break;
        case ControlKind::Readout: w = new ReadoutLabel(text, client); break;
        case ControlKind::Caption: {
            // Application-workspace text on an opaque 3-D face.
            auto* l = new QLabel(text, client);
            l->setAlignment((entry.alignRight ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop);
            l->setWordWrap(true);
            l->setAutoFillBackground(true);
            l->setBackgroundRole(QPalette::Button);
            setTextRole(l, QPalette::Dark);
            w = l;
            break;
        }
        case ControlKind::Chart:
            graph_ = new WaveformChart(client);
            w = graph_;
            break;
        case ControlKind::Button: {
            auto* b = new CaptionButton(text, client);
            // autoDefault is off so focus does not make a button the default; CaptionButton
            // handles Enter itself.
            b->setAutoDefault(false);
            w = b;
            break;
        }
        case ControlKind::List: {
            auto* c = new QComboBox(client);
            w = c;
            break;
        }
        case ControlKind::Picture: w = new QLabel(client); break;
        }
        w->setObjectName(QLatin1String(entry.name));
        w->setGeometry(twipsRect(entry.x, entry.y, entry.width, entry.height));
        // Frames, the chart and the picture keep the window's font.
        if (entry.kind != ControlKind::Frame && entry.kind != ControlKind::Chart && entry.kind != ControlKind::Picture)
            w->setFont(fontOf(entry, font()));
        // A frame's colour goes to its ShapeRect instead of to its text.
        if (entry.colour.isValid() && entry.kind != ControlKind::Frame)
            setTextColour(w, entry.colour);
        if (entry.toolTip)
            w->setToolTip(translated(entry.toolTip));
    }

    const auto find = [client](const char* name) {
        return client->findChild<QWidget*>(QLatin1String(name), Qt::FindDirectChildrenOnly);
    };
    for (int r = 0; r < kReadoutCount; ++r) {
        const std::string_view name = readoutName(static_cast<Readout>(r));
        // readouts_ is indexed by the Readout value, and each label is found by the readout's name
        // in the layout.
        readouts_[static_cast<std::size_t>(r)] = static_cast<ReadoutLabel*>(find(std::string(name).c_str()));
    }
    speed_ = static_cast<ReadoutLabel*>(find("Speed"));
    flow_ = static_cast<ReadoutLabel*>(find("Flow"));
    combo1_ = static_cast<QComboBox*>(find("Combo1"));
    combo2_ = static_cast<QComboBox*>(find("Combo2"));
    combo1_->addItems(n2oItems());
    // An index of -1 leaves the list blank until the board's setting is shown or the operator
    // picks an item.
    combo1_->setCurrentIndex(-1);
    combo2_->addItems(o2Items());
    combo2_->setCurrentIndex(-1);

    auto* image = static_cast<QLabel*>(find("Image1"));
    // The logo is drawn at the label's size and the window's device ratio, so it is sharp on
    // scaled screens.
    image->setPixmap(logoPixmap(image->size(), devicePixelRatioF()));

    // The frames stay visible where the caption labels below them reach their edge.
    for (QWidget* frame : frames)
        frame->raise();

    auto* selectSpeed = static_cast<QPushButton*>(find("SelectSpeed"));
    auto* sampleRate = static_cast<QPushButton*>(find("Command4"));
    auto* fio2Cal = static_cast<QPushButton*>(find("Command3"));
    auto* fiveCal = static_cast<QPushButton*>(find("Command2"));
    auto* zero = static_cast<QPushButton*>(find("Zero"));

    // Only the buttons, lists and the chart take the keyboard focus, in this order.
    const std::array<QWidget*, 8> focusOrder
        = {selectSpeed, graph_, combo1_, combo2_, zero, fiveCal, fio2Cal, sampleRate};
    for (QWidget* w : focusOrder)
        w->setFocusPolicy(Qt::StrongFocus);
    // Each widget is chained after the one before it.
    for (std::size_t i = 1; i < focusOrder.size(); ++i)
        setTabOrder(focusOrder[i - 1], focusOrder[i]);
    selectSpeed->setFocus();

    connect(zero, &QPushButton::clicked, this, &Form1::zeroClicked);
    connect(fiveCal, &QPushButton::clicked, this, &Form1::fiveCalClicked);
    connect(sampleRate, &QPushButton::clicked, this, &Form1::sampleRateClicked);
    connect(selectSpeed, &QPushButton::clicked, this, &Form1::graphSpeedClicked);
    // activated fires only on the operator's choice, not on setCurrentIndex, so showN2oItem and
    // showO2Item emit nothing.
    connect(combo1_, &QComboBox::activated, this, [this](int index) { emit n2oChosen(combo1_->itemText(index)); });
    connect(combo2_, &QComboBox::activated, this, [this](int index) { emit o2Chosen(combo2_->itemText(index)); });
    // "FiO2 Cal" has no action on this board.
}

void Form1::buildMenus()
{
    QMenu* file = menuBar()->addMenu(tr("&File"));
    file->setObjectName(QStringLiteral("menDatei"));
    // RecordingMenu adds its items to File before Exit is appended, so Exit comes last.
    recordingMenu_ = new RecordingMenu(*file, *this);
    QAction* exit = file->addAction(tr("&Exit"));
    exit->setObjectName(QStringLiteral("menEnde"));
    exit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // Exit goes through Shutdown, like closing the window.
    connect(exit, &QAction::triggered, this, &Form1::Shutdown);

    QMenu* portMenu = menuBar()->addMenu(tr("&Port"));
    portMenu->setObjectName(QStringLiteral("menPort"));
    portMenu_ = new PortMenu(*portMenu, *this);

    QMenu* viewMenu = menuBar()->addMenu(tr("&View"));
    viewMenu->setObjectName(QStringLiteral("menView"));
    QAction* trends = viewMenu->addAction(tr("&Trends\u2026"));
    trends->setObjectName(QStringLiteral("menTrends"));
    trends->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    connect(trends, &QAction::triggered, this, &Form1::trendsRequested);

    QMenu* testMenu = menuBar()->addMenu(tr("&Test"));
    testMenu->setObjectName(QStringLiteral("menTest"));
    QAction* procedure = testMenu->addAction(tr("Run &Procedure\u2026"));
    procedure->setObjectName(QStringLiteral("menRunProcedure"));
    connect(procedure, &QAction::triggered, this, &Form1::procedureRequested);

    // About is an action on the menu bar itself, not a menu, opened with F1.
    QAction* about = menuBar()->addAction(tr("&About"));
    about->setObjectName(QStringLiteral("menAbout"));
    about->setShortcut(QKeySequence(Qt::Key_F1));
    connect(about, &QAction::triggered, this, &Form1::showAbout);
}

void Form1::setPortItem(int port, bool enabled, bool checked)
{
    portMenu_->setPortItem(port, enabled, checked);
}

void Form1::setPortItemTip(int port, const QString& text)
{
    portMenu_->setPortItemTip(port, text);
}

void Form1::setSystemPorts(const QList<SystemPortItem>& items)
{
    portMenu_->setSystemPorts(items);
}

void Form1::showLinkStatus(const QString& text)
{
    statusBar_->showLinkStatus(text);
}

void Form1::showRecordingIndicator(const QString& text, const QString& tip)
{
    statusBar_->showRecordingIndicator(text, tip);
}

void Form1::showReplayIndicator(const QString& text, const QString& tip)
{
    statusBar_->showReplayIndicator(text, tip);
}

void Form1::setRecordingState(bool recording, bool replaying)
{
    recordingMenu_->setState(recording, replaying);
}

void Form1::showReplaySpeed(int speed)
{
    recordingMenu_->showSpeed(speed);
}

void Form1::showReplayControls(bool shown, const ReplayBar::State& state)
{
    // The replay bar gets the state even when hidden, so it is current when shown.
    replayBar()->showState(state);
    statusBar_->showReplayBar(shown);
    // Pause shows as checked only while the bar is shown, paused and not finished.
    recordingMenu_->showPaused(shown && state.paused && !state.finished);
}

void Form1::showFileMessage(const QString& text, const QString& full)
{
    statusBar_->showFileMessage(text, full);
}

void Form1::showWarning(const QString& title, const QString& text)
{
    QMessageBox::warning(this, title, text);
}

std::optional<MarkerEntry> Form1::askMarker(const QString& title, const MarkerEntry& initial, std::int64_t originMs)
{
    return MarkerDialog::ask(this, title, initial, originMs, false);
}

QImage Form1::chartImage(const QString& caption) const
{
    return ::chartImage(*this, caption);
}

void Form1::showRecordingFolder(const QString& folder)
{
    recordingMenu_->setRecordingFolder(folder);
}

QString Form1::initialText(Readout readout) const
{
    // The initial text is the layout entry's translated text for the readout's name.
    return translated(controlEntry(readoutName(readout)).text);
}

void Form1::showInitialBoardView()
{
    for (int r = 0; r < kReadoutCount; ++r)
        showLive(static_cast<Readout>(r), initialText(static_cast<Readout>(r)));
    // The chart is reset before its grid is redrawn, so no old trace remains.
    graph_->reset();
    graph_->DrawGrid();
}

void Form1::showReadoutsStale(bool stale)
{
    // allStale_ is kept apart from the per-readout flags, so clearing it restores each readout's
    // own state. A readout stale by itself stays greyed after all-stale goes true and then false.
    allStale_ = stale;
    for (std::size_t i = 0; i < readouts_.size(); ++i)
        drawStale(i);
}

void Form1::showReadoutStale(Readout readout, bool stale)
{
    const std::size_t i = readoutIndex(readout);
    // Nothing is redrawn when the flag is unchanged.
    if (readoutStale_[i] == stale)
        return;
    readoutStale_[i] = stale;
    drawStale(i);
}

void Form1::drawStale(std::size_t index)
{
    // A readout is greyed if either all readouts are stale or it is stale by itself.
    readouts_[index]->setStale(allStale_ || readoutStale_[index]);
}

void Form1::showLive(Readout readout, const QString& text)
{
    readouts_[readoutIndex(readout)]->setText(text);
}

QString Form1::speedText() const
{
    return speed_->text();
}

void Form1::setSpeedText(const QString& text)
{
    speed_->setText(text);
}

QString Form1::flowText() const
{
    return flow_->text();
}

void Form1::setFlowText(const QString& text)
{
    flow_->setText(text);
}

void Form1::showN2oItem(const QString& item)
{
    combo1_->setCurrentIndex(combo1_->findText(item));
}

void Form1::showO2Item(const QString& item)
{
    combo2_->setCurrentIndex(combo2_->findText(item));
}

void Form1::Load()
{
    // The order is probe, then grid, then board setup.
    emit probeRequested();
    graph_->DrawGrid();
    emit boardSetUpRequested();
}

void Form1::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // The window is centred only on its first show; later shows keep wherever the operator moved
    // it.
    if (centred_)
        return;
    // Centred on the screen when first shown, once the frame's size is known.
    centred_ = true;
    if (const QScreen* screen = this->screen()) {
        QRect frame = frameGeometry();
        // frameGeometry includes the title bar, so the whole window is centred on the screen's
        // available area.
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void Form1::reading(const Reading& reading)
{
    // Readings are formatted with the locale's decimal point taken at construction.
    showLive(reading.readout, readingText(reading, decimalPoint_));
}

void Form1::waveform(const WaveformSample& sample)
{
    // The sample's tenths are rounded by Decoder before they are plotted.
    graph_->PlotSample(Decoder::roundedTenths(sample.tenths));
}

void Form1::textChanged(Readout readout, const QString& text, std::int64_t /*timeMs*/)
{
    // Only the text is shown; the time is not used here.
    showLive(readout, text);
}

void Form1::showAbout()
{
    // The box is created once and reused, not modal, and centred on the main window when first
    // made.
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
    // close() below leads to closeEvent, which calls Shutdown again; ended_ makes that second call
    // return at once.
    if (ended_)
        return;
    ended_ = true;
    // shuttingDown is emitted before the clock stops and the windows close.
    emit shuttingDown();
    statusBar_->stopClock();
    if (about_)
        about_->close();
    close();
    // ended is emitted last, after the window has closed.
    emit ended();
}

void Form1::closeEvent(QCloseEvent* event)
{
    Shutdown();
    // The close is accepted, so the window goes away after Shutdown.
    event->accept();
}
