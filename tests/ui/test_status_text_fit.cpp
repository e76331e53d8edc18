// Fitting the status bar's texts: paths and long file names shortened in the
// middle, whole words left off the end, never a path cut at its end; and how
// the bar's labels share its width.

#include "ui/StatusRoom.h"
#include "ui/StatusTextFit.h"

#include <QApplication>
#include <QTest>

class TestStatusTextFit : public QObject {
    Q_OBJECT
private slots:
    void fits_data();
    void fits();
    void sharesRoom_data();
    void sharesRoom();
};

void TestStatusTextFit::fits_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("widthInChars");
    QTest::addColumn<QString>("mustStart");
    QTest::addColumn<QString>("mustEnd");
    // A device path long enough that at 40 characters its middle must go, leaving the start up to
    // "/dev/" and the "port0" end.
    const QString byId
        = QStringLiteral("ttyUSB0 open on /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
    QTest::newRow("fits as it is") << QStringLiteral("COM1 open on /dev/ttyS0") << 60 << "COM1 open on /dev/ttyS0"
                                   << "COM1 open on /dev/ttyS0";
    QTest::newRow("long path shortened in the middle") << byId << 40 << "ttyUSB0 open on /dev/"
                                                       << "port0";
    // Here the text is not one path but a list of reasons, so whole words go from the end and an
    // ellipsis closes what is left.
    QTest::newRow("many reasons: words dropped at the end")
        << QStringLiteral("No port open: COM1 /dev/ttyUSB0 does not exist; COM2 /dev/ttyS1 is in use by another "
                          "program; COM3 /dev/ttyS2 is in use by another program")
        << 50 << "No port open: COM1 /dev/ttyUSB0 does not exist;"
        << "\u2026";
    QTest::newRow("a recording's name shortened in the middle")
        << QStringLiteral("\u25B6 REPLAY talvo-20261213-182326.tcap 1\u00D7") << 24 << "\u25B6 REPLAY talvo"
        << ".tcap 1\u00D7";
}

void TestStatusTextFit::fits()
{
    QFETCH(QString, text);
    QFETCH(int, widthInChars);
    QFETCH(QString, mustStart);
    QFETCH(QString, mustEnd);
    const QFontMetrics metrics(QApplication::font());
    // The width is that of so many 'x' glyphs in the application font, so every row scales with
    // whatever font the test machine has.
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

void TestStatusTextFit::sharesRoom_data()
{
    QTest::addColumn<int>("room");
    QTest::addColumn<QList<int>>("needs");
    QTest::addColumn<QList<int>>("given");
    QTest::newRow("all fit") << 300 << QList<int>{100, 80} << QList<int>{100, 80};
    // With 200 to share, the 60 need is met in full and the longer label gets the 140 left.
    QTest::newRow("the longer is shortened") << 200 << QList<int>{150, 60} << QList<int>{140, 60};
    // Neither need fits in half of 200, so each gets 100.
    QTest::newRow("both long: shortened alike") << 200 << QList<int>{300, 250} << QList<int>{100, 100};
    // The least of 40 is given to each even though 2 × 40 is more than the room of 50.
    QTest::newRow("never below the least") << 50 << QList<int>{300, 250} << QList<int>{40, 40};
    // A need of 20, below the least, is given as it is, not raised to 40.
    QTest::newRow("a need below the least stays") << 50 << QList<int>{300, 20} << QList<int>{40, 20};
    QTest::newRow("nothing to share") << 100 << QList<int>{} << QList<int>{};
}

void TestStatusTextFit::sharesRoom()
{
    QFETCH(int, room);
    QFETCH(QList<int>, needs);
    QFETCH(QList<int>, given);
    // The 40 is the least width the rows above expect; the rows' QLists go to shareRoom as a
    // std::vector and come back as a QList to compare.
    const std::vector<int> shared = shareRoom(room, std::vector<int>(needs.begin(), needs.end()), 40);
    QCOMPARE(QList<int>(shared.begin(), shared.end()), given);
}

QTEST_MAIN(TestStatusTextFit)
#include "test_status_text_fit.moc"
