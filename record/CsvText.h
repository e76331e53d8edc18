#pragma once
// A text from the board (a Status or Error text, a command) as one CSV
// field. Such texts are outside input: the field is quoted as RFC 4180 asks
// whenever it holds a separator, a quote or a line break, and a text that a
// spreadsheet would take for a formula (it starts with = + - @, a tab or a
// carriage return) gets a leading apostrophe, so it is shown, never run.
// Control characters (0x00-0x1F and 0x7F, a NUL among them) are written as
// their visible control pictures, U+2400 + code and U+2421: a reader that
// stops at a NUL or splits at a line break still gets the whole text, and
// the capture keeps the raw bytes.

#include <QByteArray>
#include <QString>

namespace csv {

// Appends `text` as one field, UTF-8, quoted and neutralised as needed.
void appendTextField(QByteArray& out, QStringView text);

} // namespace csv
