#pragma once
// The program's one serial port. It offers exactly what the program relies
// on: a port number, line settings as text, raw input, a receive
// notification, reading everything that waits and writing text. Failures
// throw SerialError carrying the system's reason.

#include "link/LineSettings.h"
#include "link/PortMap.h"
#include "link/SerialBackend.h"

#include <QObject>

#include <memory>

class SerialPort : public QObject {
    Q_OBJECT
public:
    // The value of CommEvent when bytes were received.
    static constexpr int kEventReceive = 2;

    // `ports` names the device behind each port number.
    SerialPort(std::unique_ptr<SerialBackend> backend, PortMap ports, QObject* parent = nullptr);
    ~SerialPort() override;

    // The port number (1..8) the next open uses. Only while closed.
    int CommPort() const { return commPort_; }
    void setCommPort(int port);

    // A device the next open uses instead of CommPort's, for a port the
    // operator names by its path. Only while closed; setting CommPort or an
    // empty path returns to the port numbers.
    QString DevicePath() const { return devicePath_; }
    void setDevicePath(const QString& path);

    // "9600,n,8,1". A malformed text throws and changes nothing.
    QString Settings() const { return settingsText_; }
    void setSettings(const QString& text);

    // 0 text, 1 binary; both hand the bytes back unchanged.
    int InputMode() const { return inputMode_; }
    void setInputMode(int mode);

    // A receive notification is raised once at least this many bytes wait;
    // 0 turns receive notifications off.
    int RThreshold() const { return rThreshold_; }
    void setRThreshold(int bytes);
    int SThreshold() const { return sThreshold_; }
    void setSThreshold(int bytes);

    // Recorded for the program's sake only: bytes are never dropped because
    // of them, the driver buffers whatever arrives.
    int InBufferSize() const { return inBufferSize_; }
    void setInBufferSize(int bytes);
    int OutBufferSize() const { return outBufferSize_; }
    void setOutBufferSize(int bytes);

    // Opening needs a device for CommPort; throws when it is missing or busy.
    bool PortOpen() const;
    void setPortOpen(bool open);

    int InBufferCount() const;
    // Everything that waits, in arrival order. Throws while closed.
    QByteArray Input();
    // Writes the text's bytes in order. Throws while closed.
    void Output(QByteArrayView text);

    int CommEvent() const { return commEvent_; }

    // Reads at once what waits for a batch (SerialBackend::setReadBatching).
    void readNow() { backend_->readNow(); }

    // The device the port is open on, empty while closed.
    QString deviceName() const { return device_; }
    const PortMap& ports() const { return ports_; }

signals:
    // A notification of the port; `commEvent` tells why it came
    // (kEventReceive: bytes were received). CommEvent() reads the same.
    void OnComm(int commEvent);
    // The device went away while open; the port is closed now.
    void lost(const QString& reason);
    // The device took these bytes of the output, now (see SerialBackend).
    void wentOut(const QByteArray& bytes);
    // The device has not taken the waiting output for a while (true), or
    // takes it again (false); the port stays open and nothing is dropped.
    void outputBlocked(bool blocked);

private:
    void onReadyRead();
    void requireClosed(const char* member) const;

    std::unique_ptr<SerialBackend> backend_;
    PortMap ports_;
    int commPort_ = 1;
    QString devicePath_;
    QString settingsText_ = kBoardSettings;
    LineSettings settings_;
    int inputMode_ = 0;
    int rThreshold_ = 0;
    int sThreshold_ = 0;
    int inBufferSize_ = 1024;
    int outBufferSize_ = 512;
    int commEvent_ = 0;
    QString device_;
};
