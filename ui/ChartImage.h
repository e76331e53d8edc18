#pragma once
// The chart image that File > Save Chart Image… writes: the waveform chart
// with its scale labels (70, 50, 30, 10) as the window shows them, the chart
// at its device pixels exactly as drawn, and beneath it one line that says
// what it is: the program and its version, the port, the date and time.

#include <QImage>
#include <QString>

class Form1;
class QDateTime;
class QFont;

// "Talvo_to_pc 1.2.3 · COM1 (/dev/ttyUSB0) · 2026-12-13 14:05:09 CET"
QString chartImageCaption(const QString& port, const QDateTime& when);

// `above` with `caption` in a line of its own beneath it (elided in the
// middle if too long), dark text on `background`. The caption is also kept
// as the image's "Description" text, which PNG files carry.
QImage withCaptionLine(const QImage& above, const QString& caption, const QFont& font, const QColor& background);

// The window's chart and scale labels, with the caption beneath.
QImage chartImage(const Form1& window, const QString& caption);
