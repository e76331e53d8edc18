#pragma once
// One serial device as the port adapter sees it. The program uses the
// QSerialPort-based backend; tests use a fake with ports that are present,
// absent or busy.

#include "link/LineSettings.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QObject>
#include <QString>

class SerialBackend : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Output that has waited this long without the device taking any of it
    // is reported by outputBlocked(true).
    static constexpr int kOutputBlockedMs = 3000;

    // Each of these throws SerialError with the system's reason on failure.
    // write() queues what the device cannot take at once and sends it, in
    // order, when it can; wentOut() tells what the device took when it did.
    virtual void open(const QString& device, const LineSettings& settings) = 0;
    virtual void applySettings(const LineSettings& settings) = 0;
    virtual void write(QByteArrayView bytes) = 0;

    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual qint64 bytesAvailable() const = 0;
    virtual QByteArray readAll() = 0;

    // Received bytes may wait in the system until `bytes` of them have come
    // or `maxWaitMs` has passed, so that a reader which need not see every
    // sample at once (a recording without a window) wakes a few times a
    // second instead of at every sample. 1, the default: each byte is read
    // as it comes. Kept across opens and setting changes.
    virtual void setReadBatching(int bytes, int maxWaitMs)
    {
        Q_UNUSED(bytes);
        Q_UNUSED(maxWaitMs);
    }
    // Reads at once what waits for a batch (readyRead() comes before this
    // returns), e.g. before a recording ends.
    virtual void readNow() { }

signals:
    // New bytes wait to be read.
    void readyRead();
    // The device took these bytes of the written output, now: written at
    // once or later from the queue. Bytes that never went out (the device
    // was lost first) are never told.
    void wentOut(const QByteArray& bytes);
    // The open device stopped working (unplugged, hung up); it is closed now.
    void lost(const QString& reason);
    // The device has taken none of the waiting output for kOutputBlockedMs
    // (true), or takes output again (false). The port stays open.
    void outputBlocked(bool blocked);
};
