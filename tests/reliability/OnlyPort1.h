#pragma once
// Points COM1 at one device and leaves COM2..COM8 without any, so the probe
// and the window see exactly the device a test made.

#include "link/PortNames.h"

#include <QByteArray>
#include <QString>

inline void useOnlyPort1(const QString& device)
{
    qputenv("TALVO_COM1", device.toLocal8Bit());
    for (int k = 2; k <= kPortCount; ++k)
        qputenv(QByteArray("TALVO_COM" + QByteArray::number(k)).constData(), QByteArray());
}
