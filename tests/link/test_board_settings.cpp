// The board's settings as typed values: the texts that go on the wire for
// each, the labels the buttons show, the lists' items read back, and the
// buttons' cycles.

#include "link/BoardSettings.h"

#include <QTest>

class TestBoardSettings : public QObject {
    Q_OBJECT
private slots:
    void cyclesLabelsAndCommands();
    void compensationItems_data();
    void compensationItems();
};

// The start-up rate is 100, and three steps come back to it. The concatenated wire texts pair up
// per step: 150 sends F2, 60 sends F0 and 100 sends F1.
void TestBoardSettings::cyclesLabelsAndCommands()
{
    // Sample Rate: 100 -> 150 -> 60 -> 100.
    QCOMPARE(labelOf(kStartUpSampleFlow), QStringLiteral("100"));
    QStringList labels;
    QByteArray sent;
    SampleFlow flow = kStartUpSampleFlow;
    for (int i = 0; i < 3; ++i) {
        flow = nextSampleFlow(flow);
        labels << labelOf(flow);
        sent += commandFor(flow);
    }
    QCOMPARE(labels, QStringList({"150", "60", "100"}));
    QCOMPARE(sent, QByteArray("F2F0F1"));

    // Graph Speed: 50 <-> 25.
    QCOMPARE(labelOf(kStartUpWaveformRate), QStringLiteral("50"));
    // Graph speed has two values, so one step gives 25 (S1) and a second step returns to 50 (S0).
    const WaveformRate slower = nextWaveformRate(kStartUpWaveformRate);
    QCOMPARE(labelOf(slower), QStringLiteral("25"));
    QCOMPARE(commandFor(slower), QByteArray("S1"));
    QCOMPARE(nextWaveformRate(slower), WaveformRate::Hz50);
    QCOMPARE(commandFor(WaveformRate::Hz50), QByteArray("S0"));
}

// Each row gives the wire text an item must yield when read as an N2O compensation and as an O2
// one. Only 0% to 80% are N2O items and only 20% to 90% are O2 items. 100%, values not in tens, a
// missing or signed percent sign and the empty text are neither.
void TestBoardSettings::compensationItems_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QByteArray>("n2o"); // empty: not an N2O item
    QTest::addColumn<QByteArray>("o2");

    QTest::newRow("0%") << "0%" << QByteArray("n0") << QByteArray();
    QTest::newRow("20%") << "20%" << QByteArray("n2") << QByteArray("o2");
    QTest::newRow("80%") << "80%" << QByteArray("n8") << QByteArray("o8");
    QTest::newRow("90%") << "90%" << QByteArray() << QByteArray("o9");
    QTest::newRow("100%") << "100%" << QByteArray() << QByteArray();
    QTest::newRow("not in tens") << "25%" << QByteArray() << QByteArray();
    QTest::newRow("no percent sign") << "20" << QByteArray() << QByteArray();
    QTest::newRow("signed") << "+20%" << QByteArray() << QByteArray();
    QTest::newRow("empty") << "" << QByteArray() << QByteArray();
}

void TestBoardSettings::compensationItems()
{
    QFETCH(QString, item);
    QFETCH(QByteArray, n2o);
    QFETCH(QByteArray, o2);

    const std::optional<N2oCompensation> n = n2oFromItem(item);
    // has_value must match whether a command is expected, so rows with an empty column check that
    // the reader refuses the item.
    QCOMPARE(n.has_value(), !n2o.isEmpty());
    if (n) {
        QCOMPARE(commandFor(*n), n2o);
        // itemOf must return exactly the text read, so each accepted value round-trips to the same
        // list item.
        QCOMPARE(itemOf(*n), item);
    }
    const std::optional<O2Compensation> o = o2FromItem(item);
    QCOMPARE(o.has_value(), !o2.isEmpty());
    if (o) {
        QCOMPARE(commandFor(*o), o2);
        QCOMPARE(itemOf(*o), item);
    }
}

QTEST_GUILESS_MAIN(TestBoardSettings)
#include "test_board_settings.moc"
