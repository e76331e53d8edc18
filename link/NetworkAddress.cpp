#include "link/NetworkAddress.h"

#include <QCoreApplication>
#include <QHostAddress>

namespace {

const QString kScheme = QStringLiteral("tcp://");

// A host name: letters, digits, '-', '_' and dots between labels.
bool isHostName(QStringView host)
{
    // "bench-1.lab" passes; ".lab", "-x", "a..b" and any name longer than 253 characters do not.
    if (host.isEmpty() || host.size() > 253 || host.startsWith(u'.') || host.startsWith(u'-'))
        return false;
    for (const QChar c : host) {
        const bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-'
                        || c == u'_' || c == u'.';
        if (!ok)
            return false;
    }
    return !host.contains(QStringLiteral(".."));
}

std::optional<quint16> portNumber(QStringView text)
{
    // Five digits is the most a port up to 65535 needs, and the cap keeps `port` small in the
    // loop; "04001" gives 4001, while "0" and "65536" are rejected below.
    if (text.isEmpty() || text.size() > 5)
        return std::nullopt;
    int port = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        port = port * 10 + (c.unicode() - u'0');
    }
    if (port < 1 || port > 65535)
        return std::nullopt;
    return static_cast<quint16>(port);
}

} // namespace

QString NetworkAddress::text() const
{
    const QString shownHost = host.contains(u':') ? QStringLiteral("[%1]").arg(host) : host;
    return QStringLiteral("%1%2:%3").arg(kScheme, shownHost).arg(port);
}

bool isNetworkAddress(const QString& text)
{
    return text.startsWith(kScheme, Qt::CaseInsensitive);
}

ParsedNetworkAddress parseNetworkAddress(const QString& text)
{
    ParsedNetworkAddress parsed;
    const auto invalid = []() {
        return QCoreApplication::translate("NetworkAddress", "not a network address, write tcp://HOST:PORT");
    };
    if (!isNetworkAddress(text)) {
        parsed.problem = invalid();
        return parsed;
    }
    const QStringView rest = QStringView(text).sliced(kScheme.size());
    QStringView host;
    QStringView port;
    if (rest.startsWith(u'[')) {
        const qsizetype close = rest.indexOf(u']');
        // For "[::1]:4001", close is 4 and the port text starts at close + 2; "[::1]" alone or
        // "[::1]x" is rejected.
        if (close < 0 || close + 1 >= rest.size() || rest.at(close + 1) != u':') {
            parsed.problem = invalid();
            return parsed;
        }
        host = rest.sliced(1, close - 1);
        port = rest.sliced(close + 2);
        if (QHostAddress(host.toString()).protocol() != QAbstractSocket::IPv6Protocol) {
            parsed.problem = invalid();
            return parsed;
        }
    } else {
        // An unbracketed IPv6 address leaves colons in the host part, which isHostName rejects.
        const qsizetype colon = rest.lastIndexOf(u':');
        if (colon < 0) {
            parsed.problem = invalid();
            return parsed;
        }
        host = rest.first(colon);
        port = rest.sliced(colon + 1);
        if (!isHostName(host)) {
            parsed.problem = invalid();
            return parsed;
        }
    }
    const std::optional<quint16> number = portNumber(port);
    if (!number) {
        parsed.problem = invalid();
        return parsed;
    }
    parsed.address = NetworkAddress{host.toString(), *number};
    return parsed;
}
