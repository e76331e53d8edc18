#include "app/OrderlyEnd.h"

void installOrderlyEnd(Form1& window)
{
    installSignalBridge(window);
    watchForWindowDestroyed(window);
}
