#pragma once
// A reading as the window shows it: in the user's locale, tenths with the
// locale's decimal point ("38,5" in German), whole numbers without group
// separators.

#include "telemetry/ReadingConsumer.h"

#include <QChar>
#include <QLocale>
#include <QString>

// The locale's decimal point as one character ('.' if it has none).
QChar decimalPointOf(const QLocale& locale);

QString readingText(const Reading& reading, QChar decimalPoint);
