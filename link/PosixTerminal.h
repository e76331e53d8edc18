#pragma once
// The few things done to a serial device below QSerialPort: asking an open
// terminal whether it still answers, locking the device itself, and writing
// without waiting. Every call of the operating system for them lives in
// PosixTerminal.cpp; the rest of the program stays free of system headers.
//
// On Windows each function does what is stated beside it: a COM port is
// opened for one program only and QSerialPort writes it without blocking, so
// there is nothing to lock and no short write to handle.

#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace terminal {

// The system's reason why the open terminal `handle` refuses requests (hung
// up, unplugged), or nothing while it still answers.
// Windows: always nothing.
std::optional<QString> hangUpError(qintptr handle);

// Whether this user may open `path` for reading and writing.
// Windows: always true.
bool mayReadWrite(const QString& path);

// Takes an exclusive lock on the device behind `handle`, so that no second
// program (or second port of this one) can have the same device through
// another path to it. The lock goes with the descriptor's last close.
// Returns false when someone else holds it.
// Windows: always true.
bool lockDevice(qintptr handle);

// Reading and writing of `handle` never wait.
// Windows: does nothing.
void setNonBlocking(qintptr handle);

// How many received bytes make the terminal `handle` readable to poll()
// (1 to 255; VMIN with no inter-byte timer). Reads of a non-blocking
// terminal still take whatever is there. Returns false if it could not be set.
// Windows: does nothing, returns false.
bool setReadMinimum(qintptr handle, int bytes);

// Appends to `out` what the non-blocking terminal `handle` holds now, and
// returns how many bytes that was (0 when none, or on an error: a lost
// device is told by QSerialPort's own watch).
// Windows: does nothing, returns 0.
qint64 readWaiting(qintptr handle, QByteArray& out);

struct WriteResult {
    qint64 written = 0; // bytes the device took
    bool wouldBlock = false; // it takes nothing more now; try when it is writable
    QString error; // the system's reason of a failed write, else empty
};
// Writes as much of `bytes` as the device takes now, without waiting.
// Windows: never called (QSerialPort writes there); reports an error.
WriteResult writeSome(qintptr handle, QByteArrayView bytes);

} // namespace terminal
