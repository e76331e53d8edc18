#pragma once
// The program ends the way Exit ends it (the port closed, any recording
// ended, exit status 0) also when it is asked to from outside: a SIGTERM,
// SIGINT or SIGHUP, or its main window destroyed by another X client (which
// would otherwise leave it running without a window, holding the port).

class Form1;

// Call once, before the event loop runs. Each outside request calls
// window.Shutdown() from the event loop.
void installOrderlyEnd(Form1& window);
