// A reading as the window shows it: tenths with the locale's decimal point,
// whole numbers without group separators, the waveform rounded half to even
// for the chart.

#include "telemetry/Decoder.h"
#include "ui/ReadingText.h"

#include <QTest>

// This registers Readout with Qt's meta-type system so it can be a QTest data column and be read
// back by QFETCH.
Q_DECLARE_METATYPE(Readout)

class TestReadingText : public QObject {
    Q_OBJECT
private slots:
    void texts_data();
    void texts();
};

void TestReadingText::texts_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<Readout>("readout");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");
    const QLocale c = QLocale::c();
    const QLocale german(QLocale::German, QLocale::Germany);
    const QLocale french(QLocale::French, QLocale::France);
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    // Values are in tenths: 385 reads 38.5, 380 loses its point as 38, and 5 reads 0.5 with a
    // leading zero.
    QTest::newRow("tenths") << c << Readout::Etco2 << 385 << "38.5";
    QTest::newRow("whole tenths lose the point") << c << Readout::Etco2 << 380 << "38";
    QTest::newRow("below one") << c << Readout::Inco2 << 5 << "0.5";
    QTest::newRow("German point") << german << Readout::Etco2 << 385 << "38,5";
    QTest::newRow("French point") << french << Readout::Fio2 << 7 << "0,7";
    QTest::newRow("whole, no group separator") << us << Readout::Pressure << 1024 << "1024";
    QTest::newRow("whole in German") << german << Readout::Respiration << 15 << "15";
}

void TestReadingText::texts()
{
    QFETCH(QLocale, locale);
    QFETCH(Readout, readout);
    QFETCH(int, value);
    QFETCH(QString, text);
    // Only the locale's decimal point reaches readingText, through decimalPointOf, and the
    // Reading's third field is 0 in every row.
    QCOMPARE(readingText(Reading{readout, value, 0}, decimalPointOf(locale)), text);
}

// No application object is created, since these cases only format text and show no widget.
QTEST_APPLESS_MAIN(TestReadingText)
#include "test_reading_text.moc"
