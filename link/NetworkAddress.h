#pragma once
// A serial device server's address as the operator gives it, in place of a
// port's path: "tcp://HOST:PORT" (an IPv6 address in brackets,
// "tcp://[::1]:4001"). The host and port are only ever used as the target of
// a connection.

#include <QString>

#include <optional>

struct NetworkAddress {
    QString host;
    quint16 port = 0;

    // "tcp://bench:4001", as the operator writes it.
    QString text() const;
};

// Whether `text` names a network link at all (it starts with "tcp://").
bool isNetworkAddress(const QString& text);

// The address in `text`, or why it is none ("not a network address, write
// tcp://HOST:PORT").
struct ParsedNetworkAddress {
    std::optional<NetworkAddress> address;
    QString problem;
};
ParsedNetworkAddress parseNetworkAddress(const QString& text);
