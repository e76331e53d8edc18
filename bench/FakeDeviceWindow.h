#pragma once
// The real main window on a fake serial device, loaded and shown, so that
// bytes handed to the fake go through the whole receive path: port adapter,
// receive handler, decoder, readouts, chart and the repaints that follow.

#include "tests/support/FakeSerialBackend.h"
#include "ui/Form1.h"

#include <QObject>

#include <memory>

class FakeDeviceWindow {
public:
    FakeDeviceWindow();
    ~FakeDeviceWindow();

    Form1& window() { return *window_; }
    FakeSerialBackend& device() { return *fake_; }

    // Hands `stream` to the port `chunk` bytes at a time, letting the event
    // loop run after each chunk as it does between receive notifications, and
    // returns once every byte has been read and decoded.
    void play(QByteArrayView stream, qsizetype chunk);

    // Paint events the window's widgets have received so far.
    long long paints() const;

private:
    class PaintCounter;
    FakeSerialBackend* fake_ = nullptr;
    std::unique_ptr<Form1> window_;
    std::unique_ptr<PaintCounter> counter_;
};
