/*
 * Builds the main window on a fake serial device and waits until it is exposed. It then counts
 * paint events through a filter on the widgets and feeds bytes to the device chunk by chunk,
 * running the event loop until the port is drained.
 */
#include "bench/FakeDeviceWindow.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace {

const QString kDevice = QStringLiteral("/bench/COM1");

} // namespace

class FakeDeviceWindow::PaintCounter : public QObject {
public:
    long long paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

FakeDeviceWindow::FakeDeviceWindow()
    : counter_(std::make_unique<PaintCounter>())
{
    // COM1 points at the fake device and COM2 onward are set empty, before the window is made and
    // loaded.
    qputenv("TALVO_COM1", kDevice.toLocal8Bit());
    for (int k = 2; k <= kPortCount; ++k)
        qputenv(QByteArray("TALVO_COM" + QByteArray::number(k)).constData(), QByteArray());
    auto backend = std::make_unique<FakeSerialBackend>();
    // The raw pointer stays valid only while window_, which now owns the backend, is alive.
    fake_ = backend.get();
    fake_->setDevice(kDevice, FakeSerialBackend::Device::Present);
    window_ = std::make_unique<Form1>(std::move(backend));
    window_->Load();
    window_->show();
    // The window waits to be exposed so that repaints actually happen during playback.
    while (!window_->windowHandle() || !window_->windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents();
    const auto widgets = window_->findChildren<QWidget*>();
    // Only widgets that exist now are counted; widgets created later get no filter.
    for (QWidget* w : widgets)
        w->installEventFilter(counter_.get());
}

FakeDeviceWindow::~FakeDeviceWindow()
{
    // The window goes first so no widget still points at the filter when counter_, declared after
    // it, is destroyed.
    window_.reset();
}

void FakeDeviceWindow::play(QByteArrayView stream, qsizetype chunk)
{
    // chunk must be positive, or the loop never advances.
    for (qsizetype at = 0; at < stream.size(); at += chunk) {
        fake_->receive(stream.sliced(at, std::min(chunk, stream.size() - at)));
        QCoreApplication::processEvents();
    }
    // Whatever the receive handler holds back for a later frame is still
    // waiting in the port; it reads everything it takes and decodes it at once.
    while (fake_->bytesAvailable() > 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents();
}

long long FakeDeviceWindow::paints() const
{
    return counter_->paints;
}
