#pragma once
// The main window: the view of the board. It lays out the controls, shows
// what the decoder hands it (cheap per byte), shows the link's state, and
// reports what the operator asks for (a button, a list choice, a Port menu
// item, Exit) through its signals. The board session (app/) owns the serial
// link and the decoder and acts on those signals.

#include "protocol/Readout.h"
#include "telemetry/TelemetrySink.h"
#include "ui/AboutBox.h"

#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <array>

class QAction;
class QComboBox;
class QLabel;
class ReadoutLabel;
class WaveformChart;

class Form1 : public QMainWindow, public TelemetrySink {
    Q_OBJECT
public:
    static constexpr int kClockIntervalMs = 350;
    static constexpr int kPortItems = 8;

    explicit Form1(QWidget* parent = nullptr);
    ~Form1() override;

    // The load sequence: open the ports (probeRequested), draw the grid and
    // set up the board (boardSetUpRequested). Call before showing the window.
    void Load();

    // End the program (Exit, or closing the window): shuttingDown lets the
    // session close the port, then the window goes and ended follows.
    void Shutdown();

    // What the session shows.
    void setPortItem(int port, bool enabled, bool checked);
    void setPortItemTip(int port, const QString& text);
    void showLinkStatus(const QString& text);
    // Draws every readout greyed (stale) or in its colour (live); the values
    // stay.
    void showReadoutsStale(bool stale);
    QString speedText() const;
    void setSpeedText(const QString& text);
    QString flowText() const;
    void setFlowText(const QString& text);
    // Shows an item as chosen in the N2O or O2 list without it counting as
    // the operator's choice.
    void showN2oItem(const QString& item);
    void showO2Item(const QString& item);

    WaveformChart* chart() const { return graph_; }
    ReadoutLabel* readout(Readout r) const { return readouts_[readoutIndex(r)]; }
    QAction* portAction(int port) const { return portActions_.at(static_cast<std::size_t>(port - 1)); }
    QLabel* linkIndicator() const { return linkIndicator_; }
    AboutBox* aboutBox() const { return about_; }

    void showReadout(Readout readout, const QString& text) override;
    void plotSample(int value) override;

public slots:
    void showAbout();

signals:
    // The load sequence's port steps: enable the items, probe, open the lowest.
    void probeRequested();
    // The load sequence's last step: the board's start-up commands.
    void boardSetUpRequested();
    void portChosen(int port);
    void zeroClicked();
    void fiveCalClicked();
    void sampleRateClicked();
    void graphSpeedClicked();
    void n2oChosen(const QString& item);
    void o2Chosen(const QString& item);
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
    void buildStatusBar();
    void tickClock();

    std::array<ReadoutLabel*, kReadoutCount> readouts_{};
    std::array<QAction*, kPortItems> portActions_{};
    WaveformChart* graph_ = nullptr;
    ReadoutLabel* speed_ = nullptr;
    ReadoutLabel* flow_ = nullptr;
    QComboBox* combo1_ = nullptr;
    QComboBox* combo2_ = nullptr;
    QLabel* clock_ = nullptr;
    QLabel* linkIndicator_ = nullptr;
    QTimer rtcTimer_;
    QPointer<AboutBox> about_;
    bool ended_ = false;
    bool centred_ = false;
};
