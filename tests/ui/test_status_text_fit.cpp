// Fitting the link indicator's text: paths shortened in the middle, whole
// words left off the end, never a path cut at its end.

#include "ui/StatusTextFit.h"

#include <QApplication>
#include <QtTest>

class TestStatusTextFit : public QObject {
    Q_OBJECT
private slots:
    void fits_data();
    void fits();
};

void TestStatusTextFit::fits_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("widthInChars");
    QTest::addColumn<QString>("mustStart");
    QTest::addColumn<QString>("mustEnd");
    const QString byId
        = QStringLiteral("ttyUSB0 open on /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
    QTest::newRow("fits as it is") << QStringLiteral("COM1 open on /dev/ttyS0") << 60 << "COM1 open on /dev/ttyS0"
                                   << "COM1 open on /dev/ttyS0";
    QTest::newRow("long path shortened in the middle") << byId << 40 << "ttyUSB0 open on /dev/"
                                                       << "port0";
    QTest::newRow("many reasons: words dropped at the end")
        << QStringLiteral("No port open: COM1 /dev/ttyUSB0 does not exist; COM2 /dev/ttyS1 is in use by another "
                          "program; COM3 /dev/ttyS2 is in use by another program")
        << 50 << "No port open: COM1 /dev/ttyUSB0 does not exist;"
        << "\u2026";
}

void TestStatusTextFit::fits()
{
    QFETCH(QString, text);
    QFETCH(int, widthInChars);
    QFETCH(QString, mustStart);
    QFETCH(QString, mustEnd);
    const QFontMetrics metrics(QApplication::font());
    const int width = metrics.horizontalAdvance(QString(widthInChars, u'x'));
    const QString fitted = fitStatusText(text, metrics, width);
    QVERIFY2(metrics.horizontalAdvance(fitted) <= width, qPrintable(fitted));
    QVERIFY2(fitted.startsWith(mustStart), qPrintable(fitted));
    QVERIFY2(fitted.endsWith(mustEnd), qPrintable(fitted));
    // Every path that is left keeps its end.
    for (const QString& word : fitted.split(u' ')) {
        if (word.startsWith(u'/') && word.contains(QChar(0x2026)))
            QVERIFY2(text.contains(word.section(QChar(0x2026), 1)), qPrintable(word));
    }
}

QTEST_MAIN(TestStatusTextFit)
#include "test_status_text_fit.moc"
