#pragma once

#include "link/SerialBackend.h"

#include <QSerialPort>

// The real serial device, through QSerialPort.
class QtSerialBackend final : public SerialBackend {
    Q_OBJECT
public:
    explicit QtSerialBackend(QObject* parent = nullptr);

    void open(const QString& device, const LineSettings& settings) override;
    void applySettings(const LineSettings& settings) override;
    void write(QByteArrayView bytes) override;
    void close() override;
    bool isOpen() const override { return port_.isOpen(); }
    qint64 bytesAvailable() const override { return port_.bytesAvailable(); }
    QByteArray readAll() override { return port_.readAll(); }

private:
    void onError(QSerialPort::SerialPortError error);

    QSerialPort port_;
    QString device_;
};
