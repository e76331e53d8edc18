#pragma once
// Times on the trends as the engineer reads them: elapsed since the first
// reading, h:mm:ss with tenths or milliseconds where they matter.

#include <QString>

#include <cstdint>
#include <cstdlib>

inline QString elapsedText(std::int64_t ms, bool withMs = true)
{
    const bool negative = ms < 0;
    const std::int64_t a = std::llabs(ms);
    QString text = QStringLiteral("%1:%2:%3")
                       .arg(a / 3'600'000)
                       .arg((a / 60'000) % 60, 2, 10, QLatin1Char('0'))
                       .arg((a / 1000) % 60, 2, 10, QLatin1Char('0'));
    if (withMs)
        text += QStringLiteral(".%1").arg(a % 1000, 3, 10, QLatin1Char('0'));
    return negative ? u'-' + text : text;
}

// A duration in the largest unit that keeps it readable: "850 ms", "42.5 s",
// "12 min 30 s", "3 h 20 min".
inline QString durationText(std::int64_t ms)
{
    if (ms < 1000)
        return QStringLiteral("%1 ms").arg(ms);
    if (ms < 60'000)
        return QStringLiteral("%1 s").arg(double(ms) / 1000.0, 0, 'f', 1);
    if (ms < 3'600'000)
        return QStringLiteral("%1 min %2 s").arg(ms / 60'000).arg((ms / 1000) % 60);
    return QStringLiteral("%1 h %2 min").arg(ms / 3'600'000).arg((ms / 60'000) % 60);
}
