#pragma once
// The stable name of a serial device: udev keeps a link in
// /dev/serial/by-id/ for every USB adapter, named after its maker, model and
// serial number, so it names the same adapter whichever ttyUSB number it
// gets when plugged in again. Windows has no such folder (its COM names are
// stable already): there this finds nothing.

#include <QString>

// The link in `folder` that resolves to `device`, or empty.
QString serialByIdPath(const QString& device, const QString& folder = QStringLiteral("/dev/serial/by-id"));
