// The real window on a real serial device: a pseudo-terminal whose other
// side plays the board. The probe finds it, the start-up commands arrive
// exactly, clicks send their commands, and the board's bytes show live.

#include "link/QtSerialBackend.h"
#include "tests/support/BoardFixture.h"
#include "tests/support/PtyPair.h"
#include "tests/support/StartUpBytes.h"
#include "ui/ReadoutLabel.h"
#include "ui/WaveformChart.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTest>

class TestBoardOverPty : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void startUpSendsExactlyTheSetUpCommands();
    void clicksSendCommands_data();
    void clicksSendCommands();
    void fio2CalSendsNothing();
    void boardBytesShowLive();
    void menuChoiceDoesNotResendStartUp();

private:
    // Everything the board received within a short while.
    QByteArray received(int expected);
    void choose(QComboBox* combo, const QString& item);

    std::unique_ptr<PtyPair> pty;
    std::unique_ptr<Board> board;
    Form1* window = nullptr;
};

void TestBoardOverPty::init()
{
    // A fresh terminal pair for each test function, so bytes from one test never reach the next.
    pty = std::make_unique<PtyPair>();
    QVERIFY(pty->isValid());
    // Only COM3 has a device, so the probe must find it there.
    board = std::make_unique<Board>(std::make_unique<QtSerialBackend>(), onlyPorts({{3, pty->slavePath()}}));
    window = board->window.get();
    window->Load();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
}

void TestBoardOverPty::cleanup()
{
    // Teardown order: the window pointer is cleared, the program closes its port, and only then is
    // the terminal pair closed.
    window = nullptr;
    board.reset();
    pty.reset();
}

QByteArray TestBoardOverPty::received(int expected)
{
    QByteArray out;
    // Waits up to 3 s for the expected count, reading in 20 ms slices while the event loop runs so
    // the program's writes go out. One more 100 ms read then catches any stray extra byte, which
    // makes the comparison fail. received(1) that expects nothing thus takes about 3 s.
    QDeadlineTimer deadline(3000);
    while (out.size() < expected && !deadline.hasExpired()) {
        QCoreApplication::processEvents();
        out += pty->read(expected - static_cast<int>(out.size()), 20);
    }
    // Anything beyond what was expected would be a fault too.
    QCoreApplication::processEvents();
    out += pty->read(1, 100);
    return out;
}

void TestBoardOverPty::choose(QComboBox* combo, const QString& item)
{
    // As the operator does it: open the list, pick the item with the mouse.
    combo->showPopup();
    auto* view = combo->view();
    QVERIFY(QTest::qWaitForWindowExposed(view->window()));
    const QModelIndex index = combo->model()->index(combo->findText(item), 0);
    view->scrollTo(index);
    const QRect r = view->visualRect(index);
    // A pick of the item already shown still sends its command, which the O2 20% again row checks.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.center());
}

void TestBoardOverPty::startUpSendsExactlyTheSetUpCommands()
{
    QVERIFY(window->portAction(3)->isChecked());
    // COM1 has no device here, so its menu entry is disabled while COM3 is checked.
    QVERIFY(!window->portAction(1)->isEnabled());
    QCOMPARE(board->port().deviceName(), pty->slavePath());
    // The ten start-up bytes, each command once and in order; the combos and readouts must show
    // what those bytes set: N2O 0%, O2 20%, rate 50 and flow 100.
    QCOMPARE(received(10), kStartUpBytes);
    QCOMPARE(window->findChild<QComboBox*>("Combo1")->currentText(), QStringLiteral("0%"));
    QCOMPARE(window->findChild<QComboBox*>("Combo2")->currentText(), QStringLiteral("20%"));
    QCOMPARE(window->findChild<ReadoutLabel*>("Speed")->text(), QStringLiteral("50"));
    QCOMPARE(window->findChild<ReadoutLabel*>("Flow")->text(), QStringLiteral("100"));
}

void TestBoardOverPty::clicksSendCommands_data()
{
    QTest::addColumn<QStringList>("actions"); // control name, or list name=item
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QString>("flow");
    QTest::addColumn<QString>("speed");
    // Sample Rate steps the flow setting from its start-up 1 through 2, 0 and 1: one click sends
    // F2 and shows flow 150, three clicks come back to 100.
    QTest::newRow("Sample Rate three times")
        << QStringList{"Command4", "Command4", "Command4"} << QByteArray("F2F0F1") << "100"
        << "50";
    QTest::newRow("Sample Rate once") << QStringList{"Command4"} << QByteArray("F2") << "150"
                                      << "50";
    // Graph Speed toggles: S1 shows 25, and a second click sends S0 and brings back 50.
    QTest::newRow("Graph Speed twice") << QStringList{"SelectSpeed", "SelectSpeed"} << QByteArray("S1S0") << "100"
                                       << "50";
    QTest::newRow("Graph Speed once") << QStringList{"SelectSpeed"} << QByteArray("S1") << "100"
                                      << "25";
    QTest::newRow("Zero Cal") << QStringList{"Zero"} << QByteArray("Z") << "100"
                              << "50";
    QTest::newRow("5% Cal") << QStringList{"Command2"} << QByteArray("5") << "100"
                            << "50";
    QTest::newRow("N2O 80%") << QStringList{"Combo1=80%"} << QByteArray("n8") << "100"
                             << "50";
    QTest::newRow("O2 20% again") << QStringList{"Combo2=20%"} << QByteArray("o2") << "100"
                                  << "50";
    // Each of two picks of 90% sends o9, even though the second changes nothing.
    QTest::newRow("O2 90% twice") << QStringList{"Combo2=90%", "Combo2=90%"} << QByteArray("o9o9") << "100"
                                  << "50";
    QTest::newRow("N2O 10%") << QStringList{"Combo1=10%"} << QByteArray("n1") << "100"
                             << "50";
}

void TestBoardOverPty::clicksSendCommands()
{
    QFETCH(QStringList, actions);
    QFETCH(QByteArray, sent);
    // The start-up bytes are taken first, so sent is compared only with what the actions produce.
    QCOMPARE(received(10), kStartUpBytes);
    for (const QString& action : actions) {
        if (action.contains(u'=')) {
            const QStringList parts = action.split(u'=');
            choose(window->findChild<QComboBox*>(parts[0]), parts[1]);
        } else {
            QTest::mouseClick(window->findChild<QPushButton*>(action), Qt::LeftButton);
        }
    }
    QCOMPARE(received(static_cast<int>(sent.size())), sent);
    QTEST(window->findChild<ReadoutLabel*>("Flow")->text(), "flow");
    QTEST(window->findChild<ReadoutLabel*>("Speed")->text(), "speed");
}

void TestBoardOverPty::fio2CalSendsNothing()
{
    QCOMPARE(received(10), kStartUpBytes);
    auto* button = window->findChild<QPushButton*>("Command3");
    // The FiO2 Cal button is shown and usable, yet a click must leave the board without a single
    // byte within the 3 s wait.
    QVERIFY(button->isVisible() && button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(received(1), QByteArray());
}

void TestBoardOverPty::boardBytesShowLive()
{
    const auto b = [](std::initializer_list<int> v) {
        QByteArray out;
        for (int x : v)
            out.append(static_cast<char>(x));
        return out;
    };
    // 0x80 | 1 is channel 0 with the 256 part, so 124 makes 380 tenths, shown as 38.
    QVERIFY(pty->write(b({0x80 | 1, 124}))); // etCO2 38
    QVERIFY(pty->write(b({0x80 | (6 << 3), 16}))); // respiration 16
    QVERIFY(pty->write(b({0x80 | (15 << 3) | 4, 81}))); // FiO2 20.9
    QVERIFY(pty->write(b({0x80 | (13 << 3), 12}))); // inCO2 1.2
    QVERIFY(pty->write(b({0x80 | (2 << 3) | 6, 120}))); // pressure 760
    QVERIFY(pty->write(b({0x80 | (1 << 3) | 6, 92}))); // temperature 512 + 128 + 92: 73.2
    QVERIFY(pty->write(b({0x80 | (12 << 3), 100}))); // flow 100
    QVERIFY(pty->write(b({0x80 | (3 << 3), 0, 'O', 'K'}))); // status " OK"
    QVERIFY(pty->write(b({0x80 | (7 << 3), 0, 'E', '7'}))); // error " E7"
    QVERIFY(pty->write(b({0x80 | (5 << 3) | 1, 124, 124, 124}))); // three waveform columns of 38

    // The error text is the last readout written, so once it shows the earlier readouts have been
    // decoded too; the window's labels use the locale's decimal point.
    QTRY_COMPARE(window->readout(Readout::Error)->text(), QStringLiteral(" E7"));
    QCOMPARE(window->readout(Readout::Etco2)->text(), QStringLiteral("38"));
    QCOMPARE(window->readout(Readout::Respiration)->text(), QStringLiteral("16"));
    QCOMPARE(window->readout(Readout::Fio2)->text(), QStringLiteral("20") + QLocale().decimalPoint() + "9");
    QCOMPARE(window->readout(Readout::Inco2)->text(), QStringLiteral("1") + QLocale().decimalPoint() + "2");
    QCOMPARE(window->readout(Readout::Pressure)->text(), QStringLiteral("760"));
    QCOMPARE(window->readout(Readout::Temperature)->text(), QStringLiteral("73") + QLocale().decimalPoint() + "2");
    QCOMPARE(window->readout(Readout::Flowrate)->text(), QStringLiteral("100"));
    QCOMPARE(window->readout(Readout::Status)->text(), QStringLiteral(" OK"));
    // Three samples move the sweep three columns; the chart's y runs down from 80, so 38 plots at
    // 42.
    QTRY_COMPARE(window->chart()->SweepX(), 3);
    QCOMPARE(window->chart()->LastY(), 80 - 38);
}

void TestBoardOverPty::menuChoiceDoesNotResendStartUp()
{
    QCOMPARE(received(10), kStartUpBytes);
    // Choosing the port that is already open keeps it open and checked and must not resend the
    // start-up bytes; a Zero click afterwards still sends Z over it.
    window->portAction(3)->trigger();
    QVERIFY(board->port().PortOpen());
    QVERIFY(window->portAction(3)->isChecked());
    QCOMPARE(received(1), QByteArray());
    QTest::mouseClick(window->findChild<QPushButton*>("Zero"), Qt::LeftButton);
    QCOMPARE(received(1), QByteArray("Z"));
}

QTEST_MAIN(TestBoardOverPty)
#include "test_board_over_pty.moc"
