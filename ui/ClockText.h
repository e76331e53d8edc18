#pragma once

#include <QLocale>
#include <QString>
#include <QTime>

// The locale's long time format (hours, minutes, seconds in the user's order
// and separators) without its time-zone part.
QString clockFormat(const QLocale& locale);

QString clockText(const QTime& time, const QLocale& locale);
