#pragma once
// A text from the board (a Status or Error text, a command) as one CSV
// field. Such texts are outside input. Control characters (0x00-0x1F and
// 0x7F: a NUL, a tab, line breaks) are written as their visible control
// pictures, U+2400 + code and U+2421: a reader that stops at a NUL or
// splits at a line break still gets the whole text, and the capture keeps
// the raw bytes. The field is quoted as RFC 4180 asks whenever it holds a
// separator or a quote, and a text that a spreadsheet would take for a
// formula (it starts with = + - @) gets a leading apostrophe, so it is
// shown, never run.

#include <QByteArray>
#include <QString>

namespace csv {

// Appends `text` as one field, UTF-8, quoted and neutralised as needed.
void appendTextField(QByteArray& out, QStringView text);

} // namespace csv
