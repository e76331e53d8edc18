#pragma once
// What the command line does with recordings, without a window.

#include <QString>
#include <QTextStream>

// --export-csv CAPTURE OUT: writes the CSV of the capture's decoded values
// to OUT, byte for byte what was recorded live with it. Needs no
// QApplication. A damaged or cut-off capture is exported up to the damage
// and `err` says where it stopped. Returns 0 when anything could be read
// (the header at least), 1 when not (not a capture, unreadable, or OUT could
// not be written), with the reason on `err`. OUT is never replaced if it
// exists, unless `replaceOut`.
int exportCsv(const QString& capture, const QString& out, QTextStream& err, bool replaceOut = false);
