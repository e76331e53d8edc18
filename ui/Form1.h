#pragma once
// The main window. It owns everything for the whole run: the serial port
// and its connection, the decoder and the chart. Its load sequence starts the
// program; Exit and closing the window end it.

#include "link/DeviceCommands.h"
#include "link/LinkStatus.h"
#include "link/PortConnection.h"
#include "link/ReceiveHandler.h"
#include "link/SerialPort.h"
#include "telemetry/Decoder.h"
#include "telemetry/TelemetrySink.h"

#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <array>
#include <memory>

#include "ui/AboutBox.h"
class QAction;
class QComboBox;
class QLabel;
class QPushButton;
class ReadoutLabel;
class WaveformChart;

class Form1 : public QMainWindow, private TelemetrySink {
    Q_OBJECT
public:
    static constexpr int kClockIntervalMs = 350;

    explicit Form1(std::unique_ptr<SerialBackend> backend, QWidget* parent = nullptr);
    ~Form1() override;

    // The load sequence: enable the ports, probe, open the lowest port found,
    // draw the grid and set up the board. Call before showing the window.
    void Load();

    // Close the port and end the program (Exit, or closing the window).
    void Shutdown();

    SerialPort& port() { return *port_; }
    PortConnection& connection() { return *connection_; }
    Decoder& decoder() { return decoder_; }
    ReceiveHandler& receiver() { return *receiver_; }
    WaveformChart* chart() const { return graph_; }
    ReadoutLabel* readout(Readout r) const { return readouts_[static_cast<std::size_t>(r)]; }
    QAction* portAction(int port) const { return portActions_.at(static_cast<std::size_t>(port - 1)); }
    QLabel* linkIndicator() const { return linkIndicator_; }
    AboutBox* aboutBox() const { return about_; }

public slots:
    void showAbout();

signals:
    // The program has ended: the port is closed and no further event runs.
    void ended();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void showReadout(Readout readout, const QString& text) override;
    void plotSample(int value) override;

    void buildControls(QWidget* client);
    void buildMenus();
    void buildStatusBar();
    void syncPortMenu();
    void showLinkStatus(const LinkStatus& status);
    void tickClock();
    void setUpBoard();

    void onZero();
    void onFiveCal();
    void onSampleRate();
    void onGraphSpeed();
    void onN2oChosen(int index);
    void onO2Chosen(int index);

    std::unique_ptr<SerialPort> port_;
    std::unique_ptr<PortConnection> connection_;
    DeviceCommands commands_;
    Decoder decoder_;
    std::unique_ptr<ReceiveHandler> receiver_;

    std::array<ReadoutLabel*, kReadoutCount> readouts_{};
    std::array<QAction*, kPortCount> portActions_{};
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
