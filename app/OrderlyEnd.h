#pragma once
// The program ends the way Exit ends it (the port closed, any recording
// ended, exit status 0) also when it is asked to from outside: a SIGTERM,
// SIGINT or SIGHUP, or its main window destroyed by another X client (which
// would otherwise leave it running without a window, holding the port).

#include <functional>

class Form1;
class QObject;

// Call once, before the event loop runs. Each outside request calls
// window.Shutdown() from the event loop.
void installOrderlyEnd(Form1& window);

// The parts, each in a file of its own.
// SIGTERM, SIGINT and SIGHUP run `end` from the event loop, once for each
// signal that arrives; `owner` keeps the bridge's notifier. Install once.
void installSignalBridge(QObject& owner, std::function<void()> end); // SignalBridge.cpp
void watchForWindowDestroyed(Form1& window); // WindowDestroyedWatch.cpp
