// The main window destroyed by another X client (XDestroyWindow, a window
// manager's or a tool's "destroy") leaves Qt with a widget that has no window:
// the program would run on unseen and keep the port. Qt reports no such
// thing, so the X events are watched for the destruction of the main
// window's own X window, which ends the program in order.
//
// Other platforms (Windows, Wayland) tell a program to close its window; that
// arrives as a close event and needs nothing here.

#include "app/WindowDestroyedWatch.h"

#include "ui/Form1.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>

#if __has_include(<xcb/xcb.h>)
#include <xcb/xcb.h>

namespace {

class WindowDestroyedWatch final : public QObject, public QAbstractNativeEventFilter {
public:
    explicit WindowDestroyedWatch(Form1& window)
        : QObject(&window)
        , window_(window)
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~WindowDestroyedWatch() override { QCoreApplication::instance()->removeNativeEventFilter(this); }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & ~0x80) != XCB_DESTROY_NOTIFY)
            return false;
        const auto* destroyed = static_cast<const xcb_destroy_notify_event_t*>(message);
        if (!window_.testAttribute(Qt::WA_WState_Created) || destroyed->window != window_.internalWinId())
            return false;
        // Not from inside Qt's own event handling of the X connection.
        QMetaObject::invokeMethod(&window_, &Form1::Shutdown, Qt::QueuedConnection);
        return false;
    }

private:
    Form1& window_;
};

} // namespace

void watchForWindowDestroyed(Form1& window)
{
    if (QGuiApplication::platformName() == u"xcb")
        new WindowDestroyedWatch(window);
}

#else

void watchForWindowDestroyed(Form1&) { }

#endif
