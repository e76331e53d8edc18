/*
 * Turns the text form "baud,parity,data bits,stop bits" into a LineSettings. It checks the four
 * fields in order and throws a SerialError through fail() at the first bad one, so a caller gets
 * either a complete value or an exception naming that field.
 */
#include "link/LineSettings.h"

#include "link/SerialError.h"

#include <QStringList>

namespace {

[[noreturn]] void fail(const QString& text, const QString& why)
{
    throw SerialError(QStringLiteral("Invalid line settings \"%1\": %2").arg(text, why));
}

} // namespace

LineSettings LineSettings::parse(const QString& text)
{
    // Every comma splits and no empty part is dropped: "9600,n,8" gives three parts and is
    // rejected, while "9600,,8,1" passes here and fails at the parity check.
    const QStringList parts = text.split(u',');
    if (parts.size() != 4)
        fail(text, QStringLiteral("expected baud,parity,data bits,stop bits"));

    LineSettings s;
    bool ok = false;
    s.baud = parts[0].trimmed().toInt(&ok);
    if (!ok || s.baud <= 0)
        fail(text, QStringLiteral("baud rate \"%1\" is not a positive number").arg(parts[0]));

    // Parity is lowercased first, so "N" and "n" both mean None; the stop-bit text is only
    // trimmed.
    const QString parity = parts[1].trimmed().toLower();
    if (parity == u"n")
        s.parity = Parity::None;
    else if (parity == u"e")
        s.parity = Parity::Even;
    else if (parity == u"o")
        s.parity = Parity::Odd;
    else if (parity == u"m")
        s.parity = Parity::Mark;
    else if (parity == u"s")
        s.parity = Parity::Space;
    else
        fail(text, QStringLiteral("parity \"%1\" is not one of n, e, o, m, s").arg(parts[1]));

    s.dataBits = parts[2].trimmed().toInt(&ok);
    if (!ok || s.dataBits < 5 || s.dataBits > 8)
        fail(text, QStringLiteral("data bits \"%1\" are not 5 to 8").arg(parts[2]));

    const QString stop = parts[3].trimmed();
    if (stop == u"1")
        s.stopBits = StopBits::One;
    else if (stop == u"1.5")
        s.stopBits = StopBits::OneAndHalf;
    else if (stop == u"2")
        s.stopBits = StopBits::Two;
    else
        fail(text, QStringLiteral("stop bits \"%1\" are not 1, 1.5 or 2").arg(parts[3]));
    return s;
}
