#pragma once
// The main window destroyed by another X client ends the program in order,
// as Exit does, instead of leaving it running unseen with the port.

class Form1;

// Calls window.Shutdown() once the window's own X window is destroyed.
void watchForWindowDestroyed(Form1& window);
