/*
 * Builds the clock's format from the locale's long time format with its time-zone letters removed;
 * clockText formats a time with it.
 */
#include "ui/ClockText.h"

QString clockFormat(const QLocale& locale)
{
    const QString format = locale.timeFormat(QLocale::LongFormat);
    QString out;
    bool quoted = false;
    for (const QChar c : format) {
        // Quote marks toggle quoting and are copied, so a literal t inside quoted text is kept.
        if (c == u'\'')
            quoted = !quoted;
        if (!quoted && c == u't')
            continue; // time zone
        out.append(c);
    }
    // simplified removes the space left where the zone was, turning "HH:mm:ss t" into "HH:mm:ss".
    return out.simplified();
}

QString clockText(const QTime& time, const QLocale& locale)
{
    return locale.toString(time, clockFormat(locale));
}
