#pragma once
// Text from outside the program (a capture's header, a marker's label, the
// operator's notes, a measurement's words) as the report prints it: every
// character shown, none obeyed. A control character is written out by its
// name (CR as "<CR>", LF as "<LF>"; a tab as spaces), so a CR LF in a marker
// cannot start a line of its own; a character that would reorder, hide or
// break the text (a bidirectional override such as U+202E, a zero-width or
// line-separator character) is written out as "<U+202E>".

#include <QString>
#include <QStringList>

// `text` on one line, every character visible.
QString visibleText(const QString& text);

// The operator's notes: one entry per line the operator typed (a line break
// is theirs to make), each made visible as visibleText() does.
QStringList visibleLines(const QString& text);

// A tolerance or reference as the report prints it: "+-" as "±".
QString withPlusMinusSign(const QString& text);
