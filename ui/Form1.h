#pragma once
// The main window: the view of the board. It lays out the controls, shows
// the readings the pipeline hands it (cheap per byte: the values become text
// in the user's locale here, the waveform is rounded for the chart here),
// shows the link's state, and
// reports what the operator asks for (a button, a list choice, a Port menu
// item, Exit) through its signals. The board session (app/) owns the serial
// link and the decoder and acts on those signals.

#include "protocol/Readout.h"
#include "telemetry/ReadingConsumer.h"
#include "ui/AboutBox.h"
#include "ui/BoardView.h"
#include "ui/MainWindowView.h"
#include "ui/OtherPortDialog.h"
#include "ui/PortMenu.h"
#include "ui/RecordingView.h"
#include "ui/ReplayBar.h"
#include "ui/StatusBarView.h"

#include <QMainWindow>
#include <QPointer>

#include <array>
#include <optional>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class ReadoutLabel;
class RecordingMenu;
class WaveformChart;

class Form1 : public QMainWindow,
              public BoardView,
              public MainWindowView,
              public RecordingView,
              public ReadingConsumer {
    Q_OBJECT
public:
    static constexpr int kClockIntervalMs = StatusBarView::kClockIntervalMs;
    static constexpr int kPortItems = PortMenu::kPortItems;

    using SystemPortItem = ::SystemPortItem;

    explicit Form1(QWidget* parent = nullptr);
    ~Form1() override;

    // The load sequence: open the ports (probeRequested), draw the grid and
    // set up the board (boardSetUpRequested). Call before showing the window.
    void Load();

    // End the program (Exit, or closing the window): shuttingDown lets the
    // session close the port, then the window goes and ended follows.
    void Shutdown();

    // What the session shows.
    void setPortItem(int port, bool enabled, bool checked) override;
    // What a COM item has to say (its device, why it is greyed), as its
    // tooltip; the status bar's text stays the clock's.
    void setPortItemTip(int port, const QString& text) override;
    // The system's ports below COM1..COM8, replacing those shown before.
    void setSystemPorts(const QList<SystemPortItem>& items) override;
    // Shortened to fit beside the clock; the tooltip has all of it.
    void showLinkStatus(const QString& text) override;
    // Draws every readout greyed (stale) or in its colour (live); the values
    // stay.
    void showReadoutsStale(bool stale) override;
    // Draws one readout greyed because it alone has stopped coming.
    void showReadoutStale(Readout readout, bool stale) override;
    QString speedText() const;
    void setSpeedText(const QString& text) override;
    QString flowText() const;
    void setFlowText(const QString& text) override;
    // Shows an item as chosen in the N2O or O2 list without it counting as
    // the operator's choice.
    void showN2oItem(const QString& item) override;
    void showO2Item(const QString& item) override;

    // Recording and replay: the status bar's indicators (an empty text hides
    // one), the File menu's items, and the view a replay starts from.
    void showRecordingIndicator(const QString& text, const QString& tip) override;
    void showReplayIndicator(const QString& text, const QString& tip) override;
    void setRecordingState(bool recording, bool replaying) override;
    void showReplaySpeed(int speed) override;
    // The replay's controls in the status bar (hidden when `shown` is false)
    // and the File menu's Pause/Resume Replay.
    void showReplayControls(bool shown, const ReplayBar::State& state) override;
    // A passing message about a file, in the status bar.
    void showFileMessage(const QString& text, const QString& full = {}) override;
    // The folder File > Open Recording Folder opens.
    void showRecordingFolder(const QString& folder) override;
    // Every decoder readout back to its initial text and the chart to its
    // freshly drawn grid: what the window shows before the first byte.
    void showInitialBoardView() override;
    QImage chartImage(const QString& caption) const override;

    // For the controllers beside the session.
    void showWarning(const QString& title, const QString& text) override;
    std::optional<MarkerEntry> askMarker(const QString& title, const MarkerEntry& initial,
                                         std::int64_t originMs) override;
    QIcon icon() const override { return windowIcon(); }

    WaveformChart* chart() const { return graph_; }
    ReadoutLabel* readout(Readout r) const { return readouts_[readoutIndex(r)]; }
    QAction* portAction(int port) const { return portMenu_->portAction(port); }
    QLabel* linkIndicator() const { return statusBar_->linkIndicator(); }
    // A passing message about a file as shown, its full text as tooltip.
    QLabel* fileMessageLabel() const { return statusBar_->fileMessageLabel(); }
    void clearFileMessage() { statusBar_->clearFileMessage(); }
    StatusBarView* statusBarView() const { return statusBar_; }
    QMenu* portMenu() const { return portMenu_->menu(); }
    QList<QAction*> systemPortActions() const { return portMenu_->systemPortActions(); }
    QAction* otherPortAction() const { return portMenu_->otherPortAction(); }
    QAction* rescanAction() const { return portMenu_->rescanAction(); }
    // The Other Port dialog while it is open.
    OtherPortDialog* otherPortDialog() const { return portMenu_->otherPortDialog(); }
    QLabel* recordingIndicator() const { return statusBar_->recordingIndicator(); }
    QLabel* replayIndicator() const { return statusBar_->replayIndicator(); }
    ReplayBar* replayBar() const override { return statusBar_->replayBar(); }
    RecordingMenu* recordingMenu() const override { return recordingMenu_; }
    // The Port menu's items: their intents go to the session directly.
    PortMenu* portItems() const { return portMenu_; }
    AboutBox* aboutBox() const { return about_; }

    void reading(const Reading& reading) override;
    void waveform(const WaveformSample& sample) override;
    void textChanged(Readout readout, const QString& text, std::int64_t timeMs) override;

public slots:
    void showAbout();

signals:
    // The load sequence's port steps: enable the items, probe, open the lowest.
    void probeRequested();
    // The load sequence's last step: the board's start-up commands.
    void boardSetUpRequested();
    void zeroClicked();
    void fiveCalClicked();
    void sampleRateClicked();
    void graphSpeedClicked();
    void n2oChosen(const QString& item);
    void o2Chosen(const QString& item);
    // View > Trends…: show the Trends window.
    void trendsRequested();
    // Test > Run Procedure…
    void procedureRequested();
    // M: Add Marker.
    void markerRequested();
    // Shutdown has begun: close the port now.
    void shuttingDown();
    // The program has ended: the port is closed and no further event runs.
    void ended();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildControls(QWidget* client);
    void buildMenus();
    void showLive(Readout readout, const QString& text);
    void drawStale(std::size_t index);
    QString initialText(Readout readout) const;

    std::array<ReadoutLabel*, kReadoutCount> readouts_{};
    PortMenu* portMenu_ = nullptr;
    WaveformChart* graph_ = nullptr;
    ReadoutLabel* speed_ = nullptr;
    ReadoutLabel* flow_ = nullptr;
    QComboBox* combo1_ = nullptr;
    QComboBox* combo2_ = nullptr;
    StatusBarView* statusBar_ = nullptr;
    RecordingMenu* recordingMenu_ = nullptr;
    QPointer<AboutBox> about_;
    QChar decimalPoint_;
    // The readouts always show the board: greyed while none is live, or
    // one alone while it has stopped coming.
    bool allStale_ = false;
    std::array<bool, kReadoutCount> readoutStale_{};
    bool ended_ = false;
    bool centred_ = false;
};
