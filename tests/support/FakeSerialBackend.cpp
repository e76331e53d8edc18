/*
 * Stands in for a serial port without hardware. open fails according to the state the test gave
 * the device, and records each successful open. write keeps the bytes both joined and per call,
 * and emits wentOut. receive queues bytes for readAll and emits readyRead, but drops them while
 * the port is closed. loseDevice drops the open device and emits lost.
 */
#include "tests/support/FakeSerialBackend.h"

#include "link/DeviceProblems.h"
#include "link/SerialError.h"

void FakeSerialBackend::open(const QString& device, const LineSettings& settings)
{
    if (isOpen())
        throw SerialError(QStringLiteral("%1 is already open").arg(open_));
    // A name the test never set counts as Absent.
    switch (devices_.value(device, Device::Absent)) {
    case Device::Absent: throw SerialError(QStringLiteral("%1 does not exist").arg(device));
    case Device::Busy: throw SerialError(QStringLiteral("%1: Device or resource busy").arg(device));
    case Device::NotSerial: throw SerialError(QStringLiteral("%1: Inappropriate ioctl for device").arg(device));
    case Device::Forbidden:
        // What the real backend says when the system refuses this user.
        throw SerialError(noPermissionReason(device));
    case Device::Present: break;
    }
    open_ = device;
    settings_ = settings;
    // Bytes left over from an earlier open must not be read on this one.
    pending_.clear();
    opens_.append(device);
}

void FakeSerialBackend::write(QByteArrayView bytes)
{
    if (!isOpen())
        throw SerialError(QStringLiteral("The port is not open"));
    written_.append(bytes);
    writes_.append(bytes.toByteArray());
    emit wentOut(writes_.last());
}

QByteArray FakeSerialBackend::readAll()
{
    // Hands over everything queued so far and leaves the queue empty.
    return std::exchange(pending_, QByteArray());
}

void FakeSerialBackend::receive(QByteArrayView bytes)
{
    if (!isOpen())
        return;
    pending_.append(bytes);
    emit readyRead();
}

void FakeSerialBackend::loseDevice(const QString& reason)
{
    if (!isOpen())
        return;
    // Marking the device Absent makes a later open of the same name fail with "does not exist".
    devices_[open_] = Device::Absent;
    open_.clear();
    pending_.clear();
    emit lost(reason);
}
