#pragma once
// How window contents travel to an X server.
//
// Qt's X11 backing store hands its image to the server through shared memory
// by default, and then waits for the server to confirm before it paints into
// that memory again: a round trip, and two extra thread wake-ups, on every
// flush. The chart flushes a strip a few pixels wide for every waveform
// sample, 50 times a second, where copying the pixels through the socket is
// cheaper than the round trip. So the program sends them through the socket.

// Call before the QApplication is made. Qt turns shared memory off for any
// value of QT_XCB_NO_MITSHM, even an empty one, so a value the user set is
// left as it is. Other platforms never read the variable.
void chooseImageTransfer();
