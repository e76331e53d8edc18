#pragma once
// The lock file another program takes for a device it opened through a link
// (/dev/serial/by-id/..., a link of a test): QSerialPort names its lock after
// the path it was given. This program opens every device by the device's own
// path, whose lock file QSerialPort takes itself; it holds this one too, so a
// program that went by the link still finds the device busy, and this program
// finds it busy when that program has it.
//
// Windows has no lock files for COM ports: there lock() always succeeds and
// holds nothing.

#include <QLockFile>
#include <QString>

#include <memory>

class PathLock {
public:
    PathLock();
    ~PathLock();

    // Takes the lock file for `device` when it is a link to `opened` whose
    // lock name fits. False when a live program holds it; a stale lock of a
    // program that died is taken over.
    bool lock(const QString& device, const QString& opened);
    void unlock();

    // The lock file QSerialPort takes for `path`, or empty when no lock
    // folder is usable.
    static QString lockFileFor(const QString& path);

private:
    std::unique_ptr<QLockFile> file_;
};
