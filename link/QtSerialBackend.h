#pragma once

#include "link/PathLock.h"
#include "link/SerialBackend.h"

#include <QSerialPort>
#include <QTimer>

#include <memory>
#include <utility>

class QSocketNotifier;

// The real serial device, through QSerialPort.
//
// Writes never wait and never fail because the line is slow: what the
// device does not take at once (output flow-controlled, a busy adapter, a
// peer that does not read) waits here, in order, and goes out as soon as the
// device is writable again. Only a device that no longer answers is lost.
class QtSerialBackend final : public SerialBackend {
    Q_OBJECT
public:
    explicit QtSerialBackend(QObject* parent = nullptr);
    ~QtSerialBackend() override;

    void open(const QString& device, const LineSettings& settings) override;
    void applySettings(const LineSettings& settings) override;
    void write(QByteArrayView bytes) override;
    void close() override;
    bool isOpen() const override { return port_.isOpen(); }
    qint64 bytesAvailable() const override { return port_.bytesAvailable() + early_.size(); }
    QByteArray readAll() override { return port_.readAll() + std::exchange(early_, QByteArray()); }
    void setReadBatching(int bytes, int maxWaitMs) override;
    void readNow() override;

    // Bytes written but not yet taken by the device.
    qint64 bytesToWrite() const { return pending_.size(); }

    // The folders whose lock files of other programs make a device busy
    // (systemLockFolders() unless told otherwise).
    void setLockFolders(const QStringList& folders) { lockFolders_ = folders; }

private:
    void onError(QSerialPort::SerialPortError error);
    // Hands the device what it takes now; false when the device is lost.
    bool sendPending();
    void setOutputBlocked(bool blocked);
    void loseDevice(const QString& reason);
    // Sets the device's read minimum for the batching asked for (after
    // QSerialPort has written its own settings, which undo it).
    void applyReadBatching();

    QSerialPort port_;
    PathLock pathLock_;
    QString device_;
    QStringList lockFolders_;
    QByteArray pending_;
    std::unique_ptr<QSocketNotifier> writable_;
    QTimer blockedTimer_;
    bool outputBlocked_ = false;
    int batchBytes_ = 1;
    // Every maxWaitMs what waits short of a batch is read straight from the
    // device into early_, behind what QSerialPort holds.
    QTimer batchTimer_;
    QByteArray early_;
};
