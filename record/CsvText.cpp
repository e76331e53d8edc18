#include "record/CsvText.h"

namespace csv {

namespace {

bool isControl(QChar c)
{
    return c.unicode() < 0x20 || c.unicode() == 0x7F;
}

QChar controlPicture(QChar c)
{
    return c.unicode() == 0x7F ? QChar(0x2421) : QChar(static_cast<char16_t>(0x2400 + c.unicode()));
}

// The text with its control characters as their pictures; the same text
// (no copy) when it has none, as nearly all have.
QString withControlPictures(QStringView text)
{
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!isControl(text.at(i)))
            continue;
        if (shown.isNull())
            shown = text.toString();
        shown[i] = controlPicture(text.at(i));
    }
    return shown.isNull() ? text.toString() : shown;
}

bool startsLikeFormula(QStringView text)
{
    if (text.isEmpty())
        return false;
    const QChar c = text.front();
    return c == u'=' || c == u'+' || c == u'-' || c == u'@';
}

bool needsQuotes(QStringView text)
{
    for (const QChar c : text) {
        if (c == u',' || c == u'"')
            return true;
    }
    return false;
}

} // namespace

void appendTextField(QByteArray& out, QStringView raw)
{
    // Tabs and line breaks are pictures from here on: no field needs quoting
    // for them, and none starts like a formula with them.
    const QString text = withControlPictures(raw);
    const bool formula = startsLikeFormula(text);
    if (!needsQuotes(text) && !formula) {
        out.append(text.toUtf8());
        return;
    }
    out.append('"');
    if (formula)
        out.append('\'');
    QByteArray utf8 = text.toUtf8();
    utf8.replace("\"", "\"\"");
    out.append(utf8);
    out.append('"');
}

} // namespace csv
