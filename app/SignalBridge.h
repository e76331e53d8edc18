#pragma once
// SIGTERM, SIGINT and SIGHUP become a call on the event loop: the program
// ends in order rather than where the signal found it.

#include <functional>

class QObject;

// Runs `end` from the event loop, once for each signal that arrives; `owner`
// keeps the bridge's notifier. Install once.
void installSignalBridge(QObject& owner, std::function<void()> end);
