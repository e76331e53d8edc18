/*
 * Routes outside end requests, a signal or a destroyed window, to window.Shutdown().
 */
#include "app/OrderlyEnd.h"

#include "app/SignalBridge.h"
#include "app/WindowDestroyedWatch.h"
#include "ui/Form1.h"

void installOrderlyEnd(Form1& window)
{
    installSignalBridge(window, [&window] { window.Shutdown(); });
    watchForWindowDestroyed(window);
}
