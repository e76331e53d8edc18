/*
 * Runs the program loaded and shown on a fake COM1 and counts the paint events its widgets get.
 * The constructor waits until the window is exposed, then installs one shared PaintCounter as
 * event filter on each child widget that exists at that point, so widgets made later are not
 * counted. play pushes bytes in chunks and pumps the event loop until the port is drained.
 */
#include "tests/support/ShownFakeBoard.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

class ShownFakeBoard::PaintCounter : public QObject {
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

ShownFakeBoard::ShownFakeBoard()
    : FakeBoard({1})
    , counter_(std::make_unique<PaintCounter>())
{
    window->Load();
    window->show();
    while (!window->windowHandle() || !window->windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents();
    const auto widgets = window->findChildren<QWidget*>();
    for (QWidget* w : widgets)
        w->installEventFilter(counter_.get());
}

ShownFakeBoard::~ShownFakeBoard()
{
    program.reset();
    window.reset();
}

void ShownFakeBoard::play(QByteArrayView stream, qsizetype chunk)
{
    // chunk must be positive, since with 0 the index never advances; 10 bytes in chunks of 4 go
    // out as 4, 4 and 2.
    for (qsizetype at = 0; at < stream.size(); at += chunk) {
        fake->receive(stream.sliced(at, std::min(chunk, stream.size() - at)));
        QCoreApplication::processEvents();
    }
    // Whatever is still waiting in the port is read and decoded at once.
    while (fake->bytesAvailable() > 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents();
}

long long ShownFakeBoard::paints() const
{
    return counter_->paints;
}
