#pragma once
// Times of a run as the engineer reads them, the same everywhere: elapsed
// since the run's first reading, h:mm:ss with milliseconds where they
// matter; durations in the largest unit that keeps them readable; and a
// typed elapsed time read back.

#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>

// Elapsed time as hours, minutes and seconds, the one formatter for every
// such time the program shows: "1:02:03.456", or "1:02:03" without the
// milliseconds; the hours take at least `hourDigits` digits ("01:02:03").
inline QString elapsedText(std::int64_t ms, bool withMs = true, int hourDigits = 1)
{
    const bool negative = ms < 0;
    const std::int64_t a = std::llabs(ms);
    QString text = QStringLiteral("%1:%2:%3")
                       .arg(a / 3'600'000, hourDigits, 10, QLatin1Char('0'))
                       .arg((a / 60'000) % 60, 2, 10, QLatin1Char('0'))
                       .arg((a / 1000) % 60, 2, 10, QLatin1Char('0'));
    if (withMs)
        text += QStringLiteral(".%1").arg(a % 1000, 3, 10, QLatin1Char('0'));
    return negative ? u'-' + text : text;
}

// A place in a recording or its length, as the replay's controls and the
// status bar's recording and replay indicators show it: "00:12:03", whole
// seconds, never before the start.
inline QString recordingTimeText(std::int64_t ms)
{
    return elapsedText(std::max<std::int64_t>(ms, 0), false, 2);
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

// A difference of two times, exact to the millisecond: "7.655 s", "-0.020 s".
inline QString differenceText(std::int64_t ms)
{
    return QStringLiteral("%1 s").arg(double(ms) / 1000.0, 0, 'f', 3);
}

// Reads what elapsedText() writes, and the shorter "m:ss.mmm" and "s.mmm";
// nothing where the text is no such time.
inline std::optional<std::int64_t> parseElapsedText(const QString& typed)
{
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    const QStringList parts = text.split(u':');
    if (parts.size() > 3)
        return std::nullopt;
    double seconds = 0;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        bool ok = false;
        const bool last = i == parts.size() - 1;
        const double v = last ? parts[i].toDouble(&ok) : double(parts[i].toUInt(&ok));
        if (!ok || !std::isfinite(v) || v < 0 || (i > 0 && v >= 60) || parts[i].contains(u' '))
            return std::nullopt;
        seconds = seconds * 60 + v;
    }
    if (seconds > 100.0 * 24 * 3600)
        return std::nullopt;
    return std::llround(seconds * 1000.0);
}
