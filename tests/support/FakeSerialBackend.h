#pragma once
// A serial backend without hardware: devices that are present, absent,
// busy, no serial device at all or forbidden to this user; bytes injected as
// if received; every write captured.

#include "link/SerialBackend.h"

#include <QHash>
#include <QList>

class FakeSerialBackend final : public SerialBackend {
    Q_OBJECT
public:
    enum class Device {
        Absent,
        Present,
        Busy,
        NotSerial,
        Forbidden
    };

    void setDevice(const QString& name, Device state) { devices_[name] = state; }

    // As if the open device had received these bytes.
    void receive(QByteArrayView bytes);
    // As if the open device had been unplugged.
    void loseDevice(const QString& reason);

    QByteArray written() const { return written_; }
    const QList<QByteArray>& writes() const { return writes_; }
    void clearWritten()
    {
        written_.clear();
        writes_.clear();
    }
    // Every successful open, in order, by device name.
    const QStringList& opens() const { return opens_; }
    const LineSettings& settings() const { return settings_; }
    QString openDevice() const { return open_; }

    void open(const QString& device, const LineSettings& settings) override;
    void applySettings(const LineSettings& settings) override { settings_ = settings; }
    void write(QByteArrayView bytes) override;
    void close() override { open_.clear(); }
    bool isOpen() const override { return !open_.isEmpty(); }
    qint64 bytesAvailable() const override { return pending_.size(); }
    QByteArray readAll() override;

private:
    QHash<QString, Device> devices_;
    QString open_;
    QByteArray pending_;
    QByteArray written_;
    QList<QByteArray> writes_;
    QStringList opens_;
    LineSettings settings_;
};
