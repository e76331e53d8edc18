#include "link/QtSerialBackend.h"

#include "link/DeviceProblems.h"
#include "link/LockFiles.h"
#include "link/PosixTerminal.h"
#include "link/SerialError.h"

#include <algorithm>

#include <QCoreApplication>

#include <QSocketNotifier>

namespace {

QSerialPort::Parity toQt(LineSettings::Parity p)
{
    switch (p) {
    case LineSettings::Parity::None: return QSerialPort::NoParity;
    case LineSettings::Parity::Even: return QSerialPort::EvenParity;
    case LineSettings::Parity::Odd: return QSerialPort::OddParity;
    case LineSettings::Parity::Mark: return QSerialPort::MarkParity;
    case LineSettings::Parity::Space: return QSerialPort::SpaceParity;
    }
    return QSerialPort::NoParity;
}

QSerialPort::StopBits toQt(LineSettings::StopBits s)
{
    switch (s) {
    case LineSettings::StopBits::One: return QSerialPort::OneStop;
    case LineSettings::StopBits::OneAndHalf: return QSerialPort::OneAndHalfStop;
    case LineSettings::StopBits::Two: return QSerialPort::TwoStop;
    }
    return QSerialPort::OneStop;
}

} // namespace

QtSerialBackend::QtSerialBackend(QObject* parent)
    : SerialBackend(parent)
    , lockFolders_(systemLockFolders())
{
    connect(&port_, &QSerialPort::readyRead, this, &SerialBackend::readyRead);
    connect(&batchTimer_, &QTimer::timeout, this, &QtSerialBackend::readNow);
    connect(&port_, &QSerialPort::errorOccurred, this, &QtSerialBackend::onError);
    blockedTimer_.setSingleShot(true);
    blockedTimer_.setInterval(kOutputBlockedMs);
    connect(&blockedTimer_, &QTimer::timeout, this, [this] { setOutputBlocked(true); });
}

QtSerialBackend::~QtSerialBackend()
{
    close();
}

void QtSerialBackend::open(const QString& device, const LineSettings& settings)
{
    if (port_.isOpen())
        throw SerialError(QCoreApplication::translate("QtSerialBackend", "%1 is already open").arg(device_));
    // A missing path, a folder or a regular file is told apart before
    // QSerialPort tries it (and leaves a lock file for it).
    if (const std::optional<QString> unusable = unusableDeviceReason(device))
        throw SerialError(*unusable);
    // The device is opened by its own path, not by a link to it: the lock
    // file QSerialPort takes is then the same whichever path led here.
    const QString opened = deviceToOpen(device);
    if (const std::optional<QString> tooLong = lockNameReason(device, opened))
        throw SerialError(*tooLong);
    // QSerialPort would take over a lock file it cannot read as its own (a
    // terminal program's), live or not: those are asked here first.
    for (const QString& path : {opened, device}) {
        if (const std::optional<LockHolder> holder = liveLockHolder(path, lockFolders_))
            throw SerialError(
                QCoreApplication::translate("QtSerialBackend", "%1 is in use by another program (process %2 holds %3)")
                    .arg(device)
                    .arg(holder->pid)
                    .arg(holder->file));
    }
    port_.setPortName(opened);
    if (!port_.open(QIODevice::ReadWrite)) {
        const QString reason = openFailureReason(device, port_.error(), port_.errorString());
        port_.clearError();
        throw SerialError(reason);
    }
    // Lock files are only a convention; the device's own lock also stops a
    // program that reached it through another name.
    if (!terminal::lockDevice(port_.handle()) || !pathLock_.lock(device, opened)) {
        port_.close();
        port_.clearError();
        throw SerialError(
            QCoreApplication::translate("QtSerialBackend", "%1 is in use by another program (the device is locked)")
                .arg(device));
    }
    device_ = device;
    try {
        applySettings(settings);
    } catch (...) {
        close();
        throw;
    }
    port_.setFlowControl(QSerialPort::NoFlowControl);
#ifdef Q_OS_UNIX
    terminal::setNonBlocking(port_.handle());
    writable_ = std::make_unique<QSocketNotifier>(port_.handle(), QSocketNotifier::Write, this);
    writable_->setEnabled(false);
    connect(writable_.get(), &QSocketNotifier::activated, this, [this] { sendPending(); });
#endif
    applyReadBatching();
}

void QtSerialBackend::setReadBatching(int bytes, int maxWaitMs)
{
    batchBytes_ = std::clamp(bytes, 1, 255);
    batchTimer_.setInterval(std::max(1, maxWaitMs));
    applyReadBatching();
}

void QtSerialBackend::readNow()
{
    if (!port_.isOpen() || batchBytes_ <= 1)
        return;
    // Whatever QSerialPort has read comes first: it was received first.
    if (terminal::readWaiting(port_.handle(), early_) > 0)
        emit readyRead();
}

void QtSerialBackend::applyReadBatching()
{
    if (!port_.isOpen() || batchBytes_ <= 1) {
        batchTimer_.stop();
        return;
    }
    if (terminal::setReadMinimum(port_.handle(), batchBytes_))
        batchTimer_.start();
}

void QtSerialBackend::applySettings(const LineSettings& settings)
{
    if (!port_.isOpen())
        return;
    const bool ok = port_.setBaudRate(settings.baud) && port_.setParity(toQt(settings.parity))
        && port_.setDataBits(static_cast<QSerialPort::DataBits>(settings.dataBits))
        && port_.setStopBits(toQt(settings.stopBits));
    if (!ok) {
        const QString reason = port_.errorString();
        port_.clearError();
        throw SerialError(QCoreApplication::translate("QtSerialBackend", "%1: cannot set the line settings: %2")
                              .arg(device_, reason));
    }
    applyReadBatching();
}

void QtSerialBackend::write(QByteArrayView bytes)
{
    if (!port_.isOpen())
        throw SerialError(QCoreApplication::translate("QtSerialBackend", "The port is not open"));
#ifdef Q_OS_UNIX
    pending_.append(bytes.data(), bytes.size());
    // Behind output that already waits, the bytes only join the queue.
    if (writable_->isEnabled())
        return;
    if (!sendPending())
        throw SerialError(
            QCoreApplication::translate("QtSerialBackend", "%1: the write failed, the device is gone").arg(device_));
#else
    // QSerialPort queues and writes without waiting here.
    if (port_.write(bytes.data(), bytes.size()) != bytes.size()) {
        const QString reason = port_.errorString();
        port_.clearError();
        throw SerialError(QCoreApplication::translate("QtSerialBackend", "%1: write failed: %2").arg(device_, reason));
    }
    emit wentOut(bytes.toByteArray());
#endif
}

bool QtSerialBackend::sendPending()
{
    if (!port_.isOpen())
        return false;
    const terminal::WriteResult sent = terminal::writeSome(port_.handle(), pending_);
    if (sent.written > 0) {
        const QByteArray out = pending_.first(sent.written);
        pending_.remove(0, sent.written);
        emit wentOut(out);
    }
    if (!sent.error.isEmpty()) {
        loseDevice(
            hangUpReason(device_, port_.handle())
                .value_or(
                    QCoreApplication::translate("QtSerialBackend", "%1: write failed (%2)").arg(device_, sent.error)));
        return false;
    }
    if (sent.written > 0) {
        // Taking output again, even if only a little.
        blockedTimer_.stop();
        setOutputBlocked(false);
    }
    if (!pending_.isEmpty()) {
        writable_->setEnabled(true);
        if (!blockedTimer_.isActive() && !outputBlocked_)
            blockedTimer_.start();
        return true;
    }
    writable_->setEnabled(false);
    blockedTimer_.stop();
    return true;
}

void QtSerialBackend::setOutputBlocked(bool blocked)
{
    if (blocked == outputBlocked_)
        return;
    outputBlocked_ = blocked;
    emit outputBlocked(blocked);
}

void QtSerialBackend::close()
{
    // Output not yet taken goes with the port. The notifier may be the one
    // whose signal runs now (a write found the device gone): it goes later.
    if (writable_) {
        writable_->setEnabled(false);
        writable_.release()->deleteLater();
    }
    pending_.clear();
    blockedTimer_.stop();
    batchTimer_.stop();
    early_.clear();
    outputBlocked_ = false;
    if (port_.isOpen())
        port_.close();
    port_.clearError();
    pathLock_.unlock();
}

void QtSerialBackend::loseDevice(const QString& reason)
{
    close();
    emit lost(reason);
}

void QtSerialBackend::onError(QSerialPort::SerialPortError error)
{
    // Errors of open() and write() are thrown to their callers; here we only
    // catch a device that dies while it is open. A hung-up terminal (a
    // pseudo-terminal whose other side closed, some USB adapters when pulled)
    // reads as end of file: QSerialPort calls that a ReadError, with a stale
    // reason, and reports it again on every wake-up while the port stays open,
    // a busy loop. So on a ReadError the device itself is asked whether it
    // still answers.
    if (!port_.isOpen() || (error != QSerialPort::ResourceError && error != QSerialPort::ReadError))
        return;
    //
    // A wake-up whose read finds nothing happens too when another program
    // reading the same device took the bytes first. QSerialPort then reports
    // what errno held from before, often EAGAIN, as a ResourceError, and stops
    // reading. A device that still answers is kept: reading is restarted
    // instead of giving the device up, which would only reopen it again and
    // again while the two split the bytes.
    const std::optional<QString> gone = hangUpReason(device_, port_.handle());
    if (gone) {
        loseDevice(*gone);
        return;
    }
#ifndef Q_OS_UNIX
    // Without a way to ask the device, a ResourceError is taken as its loss.
    if (error == QSerialPort::ResourceError) {
        loseDevice(
            QCoreApplication::translate("QtSerialBackend", "%1 went away (%2)").arg(device_, port_.errorString()));
        return;
    }
#endif
    port_.clearError();
    if (error == QSerialPort::ResourceError && port_.bytesAvailable() == 0) {
        char byte;
        port_.peek(&byte, 1); // with nothing buffered, this turns QSerialPort's reading back on
    }
}
