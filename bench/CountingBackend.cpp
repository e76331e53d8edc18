/*
 * Sits between the program and another backend, passing every call and both signals through, and
 * counts the bytes each readAll returns so it can run a one-shot callback once a target count is
 * reached.
 */
#include "bench/CountingBackend.h"

CountingBackend::CountingBackend(std::unique_ptr<SerialBackend> inner)
    : inner_(std::move(inner))
{
    connect(inner_.get(), &SerialBackend::readyRead, this, &SerialBackend::readyRead);
    connect(inner_.get(), &SerialBackend::lost, this, &SerialBackend::lost);
}

void CountingBackend::whenRead(qint64 bytes, std::function<void()> then)
{
    target_ = bytes;
    then_ = std::move(then);
}

QByteArray CountingBackend::readAll()
{
    QByteArray bytes = inner_->readAll();
    bytesRead_ += bytes.size();
    // The target and callback are cleared before the call, so the callback may arm a new target
    // without firing itself again.
    if (target_ >= 0 && bytesRead_ >= target_ && then_) {
        target_ = -1;
        auto then = std::move(then_);
        then_ = nullptr;
        then();
    }
    return bytes;
}
