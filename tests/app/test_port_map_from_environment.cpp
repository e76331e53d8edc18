// The ports as the TALVO_COMk variables set them up: the only place the
// program reads them.

#include "app/PortMapFromEnvironment.h"

#include <QTest>

class TestPortMapFromEnvironment : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup() { init(); }
    void variables_data();
    void variables();
};

void TestPortMapFromEnvironment::init()
{
    for (int k = 1; k <= kPortCount; ++k)
        qunsetenv(QByteArray("TALVO_COM" + QByteArray::number(k)).constData());
}

void TestPortMapFromEnvironment::variables_data()
{
    QTest::addColumn<int>("port");
    QTest::addColumn<QVariant>("value"); // invalid: not set
    QTest::addColumn<QString>("device"); // null: no device
    QTest::newRow("unset is the system's name") << 1 << QVariant() << PortMap::systemDevice(1);
    QTest::newRow("unset 8") << 8 << QVariant() << PortMap::systemDevice(8);
    QTest::newRow("a USB adapter") << 2 << QVariant(QStringLiteral("/dev/ttyUSB0")) << "/dev/ttyUSB0";
    QTest::newRow("by-id") << 5 << QVariant(QStringLiteral("/dev/serial/by-id/usb-x-if00"))
                           << "/dev/serial/by-id/usb-x-if00";
    QTest::newRow("empty means no device") << 4 << QVariant(QString()) << QString();
}

void TestPortMapFromEnvironment::variables()
{
    QFETCH(int, port);
    QFETCH(QVariant, value);
    QFETCH(QString, device);
    const QByteArray name = "TALVO_COM" + QByteArray::number(port);
    if (value.isValid())
        qputenv(name.constData(), value.toString().toLocal8Bit());
    const PortMap map = portMapFromEnvironment();
    const std::optional<QString> got = map.device(port);
    if (device.isNull())
        QVERIFY(!got.has_value());
    else
        QCOMPARE(got.value_or(QString()), device);
    // Only a port the user set is no longer the system's usual one.
    QCOMPARE(map.isSystemDefault(port), !value.isValid());
    // The other ports keep the system's names.
    const int other = port == 3 ? 6 : 3;
    QCOMPARE(map.device(other).value_or(QString()), PortMap::systemDevice(other));
    QVERIFY(map.isSystemDefault(other));
}

QTEST_GUILESS_MAIN(TestPortMapFromEnvironment)
#include "test_port_map_from_environment.moc"
