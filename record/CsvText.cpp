#include "record/CsvText.h"

namespace csv {

namespace {

bool startsLikeFormula(QStringView text)
{
    if (text.isEmpty())
        return false;
    const QChar c = text.front();
    return c == u'=' || c == u'+' || c == u'-' || c == u'@' || c == u'\t' || c == u'\r';
}

bool needsQuotes(QStringView text)
{
    for (const QChar c : text) {
        if (c == u',' || c == u'"' || c == u'\n' || c == u'\r')
            return true;
    }
    return false;
}

} // namespace

void appendTextField(QByteArray& out, QStringView text)
{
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
