#pragma once
// Fits a status bar text (the link indicator's, the recording and replay
// indicators', a message about a file) into the room the bar gives it:
// device paths and long file names are shortened in the middle first (their
// start and their end both tell which one it is), then whole words are left
// off the end, marked with an ellipsis. The tooltip keeps the full text.

#include <QFontMetrics>
#include <QString>

QString fitStatusText(const QString& text, const QFontMetrics& metrics, int width);
