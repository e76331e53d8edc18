#pragma once
// Fits the link indicator's text into the room the status bar leaves it:
// device paths are shortened in the middle first (their start and their
// end both tell which device it is), then whole words are left off the end,
// marked with an ellipsis. The indicator's tooltip keeps the full text.

#include <QFontMetrics>
#include <QString>

QString fitStatusText(const QString& text, const QFontMetrics& metrics, int width);
