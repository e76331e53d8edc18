#pragma once
// Opening a capture for reading, for export and replay alike. A capture is
// a regular file: a FIFO, a device or a folder is refused with a clear
// reason, and opening never waits (a FIFO with no writer would block an
// ordinary open for ever).

#include <QFile>
#include <QString>

// Opens `path` read-only into `file`; returns an empty text, or why not.
QString openCaptureFile(QFile& file, const QString& path);
