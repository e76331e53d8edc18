// The stable name of a USB adapter: the link in the by-id folder that leads
// to its device.

#include "link/SerialById.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestSerialById : public QObject {
    Q_OBJECT
private slots:
    void findsLinkToDevice();
};

// The /dev tree is built in a temporary folder, so no lookup touches the system's own devices.
void TestSerialById::findsLinkToDevice()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    QDir dir(root.path());
    QVERIFY(dir.mkpath(QStringLiteral("dev/serial/by-id")));
    const QString byId = root.filePath(QStringLiteral("dev/serial/by-id"));
    const QString usb0 = root.filePath(QStringLiteral("dev/ttyUSB0"));
    const QString usb1 = root.filePath(QStringLiteral("dev/ttyUSB1"));
    for (const QString& device : {usb0, usb1}) {
        QFile f(device);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // udev's links are relative: ../../ttyUSB1
    const QString link1 = byId + QStringLiteral("/usb-FTDI_FT232R_USB_UART_A5-if00-port0");
    // The relative target resolves against the by-id folder: by-id/../../ttyUSB1 lands on
    // dev/ttyUSB1.
    QVERIFY(QFile::link(QStringLiteral("../../ttyUSB1"), link1));
    // A dangling link must neither match nor stop the search for the real one.
    QVERIFY(QFile::link(QStringLiteral("../../gone"), byId + QStringLiteral("/usb-dangling")));

    QCOMPARE(serialByIdPath(usb1, byId), link1);
    // An empty string means no link: ttyUSB0 has no link, ttyUSB9 does not exist, and the folder
    // in the last call is missing.
    QCOMPARE(serialByIdPath(usb0, byId), QString());
    QCOMPARE(serialByIdPath(root.filePath(QStringLiteral("dev/ttyUSB9")), byId), QString());
    QCOMPARE(serialByIdPath(usb1, root.filePath(QStringLiteral("no-such-folder"))), QString());
}

QTEST_GUILESS_MAIN(TestSerialById)
#include "test_serial_by_id.moc"
