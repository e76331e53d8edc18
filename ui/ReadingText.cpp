#include "ui/ReadingText.h"

#include "protocol/ReadoutTable.h"
#include "telemetry/Decoder.h"

QChar decimalPointOf(const QLocale& locale)
{
    // Qt gives the separator as a string; every locale we know uses one
    // UTF-16 unit for it.
    const QString point = locale.decimalPoint();
    return point.isEmpty() ? QChar(u'.') : point.front();
}

QString readingText(const Reading& reading, QChar decimalPoint)
{
    if (readoutInfo(reading.readout).scale == ReadoutScale::Tenths)
        return Decoder::tenthsText(reading.value, decimalPoint);
    return QString::number(reading.value);
}
