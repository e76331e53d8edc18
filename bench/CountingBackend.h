#pragma once
// Wraps the real serial backend and counts the bytes the program reads from
// it. The receive handler decodes everything it reads at once, so this is
// also the count of decoded bytes; a benchmark compares it with what the
// other side wrote to know whether a byte was lost.

#include "link/SerialBackend.h"

#include <functional>
#include <memory>

class CountingBackend final : public SerialBackend {
    Q_OBJECT
public:
    explicit CountingBackend(std::unique_ptr<SerialBackend> inner);

    qint64 bytesRead() const { return bytesRead_; }
    // Called once, from inside the read, when the count first reaches `bytes`.
    void whenRead(qint64 bytes, std::function<void()> then);

    void open(const QString& device, const LineSettings& settings) override { inner_->open(device, settings); }
    void applySettings(const LineSettings& settings) override { inner_->applySettings(settings); }
    void write(QByteArrayView bytes) override { inner_->write(bytes); }
    void close() override { inner_->close(); }
    bool isOpen() const override { return inner_->isOpen(); }
    qint64 bytesAvailable() const override { return inner_->bytesAvailable(); }
    QByteArray readAll() override;

private:
    std::unique_ptr<SerialBackend> inner_;
    qint64 bytesRead_ = 0;
    qint64 target_ = -1;
    std::function<void()> then_;
};
