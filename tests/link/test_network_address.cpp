// The addresses an operator types for a serial device server: what is one,
// what is not, and that nothing but a host and a port comes out of it.

#include "link/NetworkAddress.h"

#include <QTest>

class TestNetworkAddress : public QObject {
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
};

// The first five rows must parse, with the brackets of an IPv6 host stripped from host. Every
// later row must be refused.
void TestNetworkAddress::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("host"); // empty: no address
    QTest::addColumn<int>("port");

    QTest::newRow("name") << "tcp://bench-3.lab:4001" << "bench-3.lab" << 4001;
    QTest::newRow("IPv4") << "tcp://127.0.0.1:2000" << "127.0.0.1" << 2000;
    QTest::newRow("IPv6 in brackets") << "tcp://[::1]:2000" << "::1" << 2000;
    QTest::newRow("scheme in capitals") << "TCP://bench:1" << "bench" << 1;
    QTest::newRow("highest port") << "tcp://bench:65535" << "bench" << 65535;

    // The port must be plain digits from 1 to 65535. Anything besides the scheme, a host and a
    // port is refused: a user part, a path, spaces or shell characters.
    QTest::newRow("no port") << "tcp://bench" << "" << 0;
    QTest::newRow("empty port") << "tcp://bench:" << "" << 0;
    QTest::newRow("port 0") << "tcp://bench:0" << "" << 0;
    QTest::newRow("port too high") << "tcp://bench:65536" << "" << 0;
    QTest::newRow("signed port") << "tcp://bench:+80" << "" << 0;
    QTest::newRow("no host") << "tcp://:4001" << "" << 0;
    QTest::newRow("a path after it") << "tcp://bench:4001/x" << "" << 0;
    QTest::newRow("user part") << "tcp://me@bench:4001" << "" << 0;
    QTest::newRow("shell text") << "tcp://bench;rm -rf ~:4001" << "" << 0;
    QTest::newRow("spaces") << "tcp://bench :4001" << "" << 0;
    // An IPv6 host is taken only in brackets, and brackets are taken only around an IPv6 address.
    QTest::newRow("IPv6 without brackets") << "tcp://::1:4001" << "" << 0;
    QTest::newRow("not IPv6 in brackets") << "tcp://[bench]:4001" << "" << 0;
    // The scheme must be tcp in any case, and a device path without a scheme is no address.
    QTest::newRow("another scheme") << "udp://bench:4001" << "" << 0;
    QTest::newRow("a device path") << "/dev/ttyUSB0" << "" << 0;
}

void TestNetworkAddress::parse()
{
    QFETCH(QString, text);
    QFETCH(QString, host);
    QFETCH(int, port);

    const ParsedNetworkAddress parsed = parseNetworkAddress(text);
    if (host.isEmpty()) {
        QVERIFY(!parsed.address);
        // A refusal must leave address empty and give a problem text that shows the accepted form.
        QVERIFY(parsed.problem.contains(QStringLiteral("tcp://HOST:PORT")));
        return;
    }
    QVERIFY2(parsed.address, qPrintable(parsed.problem));
    QCOMPARE(parsed.address->host, host);
    QCOMPARE(int(parsed.address->port), port);
    // Written back as the operator would write it, and read the same again.
    const ParsedNetworkAddress again = parseNetworkAddress(parsed.address->text());
    QVERIFY(again.address);
    QCOMPARE(again.address->host, host);
}

QTEST_GUILESS_MAIN(TestNetworkAddress)
#include "test_network_address.moc"
