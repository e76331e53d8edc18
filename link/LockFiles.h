#pragma once
// The lock files other programs leave for a serial device they have open:
// LCK..ttyS0 in the system's lock folder, holding the process id in ASCII
// (a line, often padded to ten characters) or, in very old programs, as a
// binary integer. Terminal programs write them; QSerialPort writes its own
// with more lines after the id. A lock whose process lives means the device
// is in use; one whose process is gone is stale, whoever made it.
//
// Windows has no lock files for COM ports: nothing is ever found there.

#include <QString>
#include <QStringList>

#include <optional>

struct LockHolder {
    QString file;
    qint64 pid = 0;
};

// The folders looked in: the system's lock folders and the one QSerialPort uses.
QStringList systemLockFolders();

// A lock file for `device` in one of `folders` whose process, another than
// this one, is alive; nothing when the device is free or its locks stale.
std::optional<LockHolder> liveLockHolder(const QString& device, const QStringList& folders);
