// The about box: its contents, how it closes, and that there is only ever one.

#include "tests/support/BoardFixture.h"
#include "ui/AboutBox.h"
#include "ui/ReadoutLabel.h"
#include "ui/Twips.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTest>

class TestAboutBox : public QObject {
    Q_OBJECT
private slots:
    void contents();
    void keysClose_data();
    void keysClose();
    void okCloses();
    void onlyOneBox();
    void notModal();
};

void TestAboutBox::contents()
{
    AboutBox box;
    QCOMPARE(box.windowTitle(), QStringLiteral("Talvo_to_pc"));
    QCOMPARE(box.findChild<QLabel*>("lblVersion")->text(), QStringLiteral("Version 1.0.0"));
    QCOMPARE(box.findChild<QLabel*>("lblTitle")->text(), QStringLiteral("OEM Talvo Test Program"));
    QVERIFY(box.findChild<QLabel*>("lblDescription")
                ->text()
                .startsWith(QStringLiteral("Test program for evaluation of the Vandrel RK47310 board.")));
    QVERIFY(box.findChild<QLabel*>("lblVersion")->toolTip().contains(QStringLiteral("version 3 or later")));
    // The size and the OK button's place are given in twips and compared after conversion to
    // pixels.
    QCOMPARE(box.size(), QSize(twips(5736), twips(3180)));
    auto* ok = box.findChild<QPushButton*>("cmdOK");
    QCOMPARE(ok->text(), QStringLiteral("OK"));
    QVERIFY(ok->isDefault());
    QCOMPARE(ok->geometry(), twipsRect(4245, 2625, 1260, 345));
    QVERIFY(!(box.windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(box.windowFlags() & Qt::WindowMaximizeButtonHint));
}

void TestAboutBox::keysClose_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
    QTest::newRow("Escape") << int(Qt::Key_Escape);
}

void TestAboutBox::keysClose()
{
    QFETCH(int, key);
    FakeBoard board;
    board.window->show();
    board.window->showAbout();
    // QPointer becomes null only once the box is destroyed, so QTRY_VERIFY(!box) passes only if
    // closing deletes the box rather than hiding it.
    QPointer<AboutBox> box = board.window->aboutBox();
    QVERIFY(QTest::qWaitForWindowExposed(box));
    // OK must hold focus when the box appears, so each key goes to the box at once.
    QCOMPARE(QApplication::focusWidget(), box->findChild<QPushButton*>("cmdOK"));
    QTest::keyClick(box, Qt::Key(key));
    QTRY_VERIFY(!box);
}

void TestAboutBox::okCloses()
{
    FakeBoard board;
    board.window->showAbout();
    QPointer<AboutBox> box = board.window->aboutBox();
    QTest::mouseClick(box->findChild<QPushButton*>("cmdOK"), Qt::LeftButton);
    QTRY_VERIFY(!box);
    // And it can be opened again.
    board.window->findChild<QAction*>("menAbout")->trigger();
    QVERIFY(board.window->aboutBox());
}

void TestAboutBox::onlyOneBox()
{
    FakeBoard board;
    QAction* about = board.window->findChild<QAction*>("menAbout");
    about->trigger();
    AboutBox* first = board.window->aboutBox();
    // A second trigger must reuse the open box: the same pointer, and one visible AboutBox among
    // the top-level widgets.
    about->trigger();
    QCOMPARE(board.window->aboutBox(), first);
    // Each bool adds as 0 or 1, so visible counts the AboutBox windows on show.
    int visible = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        visible += qobject_cast<AboutBox*>(w) && w->isVisible();
    QCOMPARE(visible, 1);
}

void TestAboutBox::notModal()
{
    FakeBoard board;
    board.window->Load();
    board.window->showAbout();
    QVERIFY(!board.window->aboutBox()->isModal());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    // The main window keeps receiving data while the box is open.
    board.fake->receive(QByteArray("\xB0\x0F", 2));
    QCOMPARE(board.window->readout(Readout::Respiration)->text(), QStringLiteral("15"));
}

QTEST_MAIN(TestAboutBox)
#include "test_about_box.moc"
