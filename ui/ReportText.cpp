/*
 * Makes outside text printable by replacing each C0 and C1 control, DEL, and formatting, separator
 * or unassigned character with a visible name or code point. Every other character passes through
 * unchanged.
 */
#include "ui/ReportText.h"

namespace {

// The C0 control characters' names: every font has these letters, few have
// the control pictures (U+2400 on).
constexpr const char* kControlNames[32] = {
    "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "HT",  "LF",  "VT",  "FF",  "CR",  "SO",  "SI",
    "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US",
};

QString codePoint(char32_t c)
{
    // The code point is hex, upper-case and zero-padded to four digits, as in 0x202E to "<U+202E>"
    // or 0x85 to "<U+0085>".
    return QStringLiteral("<U+%1>").arg(QString::number(uint(c), 16).toUpper(), 4, QLatin1Char('0'));
}

bool hidden(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Other_Format: // bidirectional marks and overrides, zero-width characters
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    case QChar::Other_Surrogate:
    case QChar::Other_NotAssigned:
        return true;
    default: return false;
    }
}

} // namespace

QString visibleText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    // Working on whole code points lets one test and one replacement cover a character outside the
    // BMP.
    for (const char32_t c : text.toUcs4()) {
        if (c == u'\t')
            out += QStringLiteral("    "); // a tab only spaces the text
        else if (c < 0x20)
            out += QLatin1Char('<') + QLatin1String(kControlNames[c]) + QLatin1Char('>');
        else if (c == 0x7F)
            out += QStringLiteral("<DEL>");
        else if ((c >= 0x80 && c < 0xA0) || hidden(c))
            out += codePoint(c);
        else
            out += QString::fromUcs4(&c, 1);
    }
    return out;
}

QStringList visibleLines(const QString& text)
{
    QStringList lines;
    // Only LF splits lines, so a CR LF line keeps its CR as "<CR>": "a\r\nb" gives "a<CR>" and
    // "b". Empty text gives one empty entry.
    for (const QString& line : text.split(QLatin1Char('\n')))
        lines << visibleText(line);
    return lines;
}

QString withPlusMinusSign(const QString& text)
{
    QString out = text;
    // Every "+-" is replaced, so "+-0.5" becomes "±0.5".
    return out.replace(QStringLiteral("+-"), QStringLiteral("\u00B1"));
}
