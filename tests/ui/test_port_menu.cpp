// The Port menu's items on their own: COM1..COM8, then the system's ports
// between two separators, Other Port… and Rescan Ports; tooltips shown; a
// greyed item that cannot be chosen; Other Port… offering the system's ports
// and giving the path typed. What the session makes of a choice is its own
// test (tests/app/test_port_choices.cpp).

#include "ui/PortMenu.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

namespace {

SystemPortItem item(const QString& label, const QString& path, const QString& tip = {})
{
    SystemPortItem out;
    out.label = label;
    out.path = path;
    out.tip = tip;
    return out;
}

struct Menu {
    QWidget window;
    QMenu menu{&window};
    PortMenu ports{menu, window};
};

} // namespace

class TestPortMenu : public QObject {
    Q_OBJECT
private slots:
    void systemPortsBetweenSeparators();
    void greyedItemCannotBeChosen();
    void otherPortOffersSystemPortsAndGivesTypedPath();
};

void TestPortMenu::systemPortsBetweenSeparators()
{
    Menu m;
    const QString tip = QStringLiteral("/fake/by-id/usb-FTDI_FT232R_USB_UART_A5-if00-port0 (/fake/ttyUSB1)");
    m.ports.setSystemPorts({item(QStringLiteral("ttyUSB0 \u2014 FT232R USB UART"), QStringLiteral("/fake/ttyUSB0")),
                            item(QStringLiteral("ttyUSB1 \u2014 FT232R USB UART"), QStringLiteral("/fake/ttyUSB1"), tip),
                            item(QStringLiteral("ttyS4"), QStringLiteral("/dev/ttyS4"))});
    QVERIFY(m.menu.toolTipsVisible());
    // Below COM8 and a separator; Other Port… and Rescan Ports follow.
    const QList<QAction*> items = m.menu.actions();
    QVERIFY(items.at(8)->isSeparator());
    QCOMPARE(items.at(9), m.ports.systemPortActions().first());
    QCOMPARE(items.at(11)->text(), QStringLiteral("ttyS4"));
    QVERIFY(items.at(12)->isSeparator());
    QCOMPARE(items.at(13), m.ports.otherPortAction());
    QCOMPARE(items.at(14), m.ports.rescanAction());
    QCOMPARE(m.ports.otherPortAction()->text(), QStringLiteral("&Other Port\u2026"));
    QCOMPARE(m.ports.rescanAction()->text(), QStringLiteral("&Rescan Ports"));
    QCOMPARE(m.ports.systemPortActions().at(1)->toolTip(), tip);

    QSignalSpy chosen(&m.ports, &PortMenu::systemPortChosen);
    m.ports.systemPortActions().at(1)->trigger();
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(chosen.first().first().toString(), QStringLiteral("/fake/ttyUSB1"));
}

void TestPortMenu::greyedItemCannotBeChosen()
{
    Menu m;
    m.ports.setPortItem(2, true, true);
    m.ports.setPortItem(3, false, false);
    QSignalSpy chosen(&m.ports, &PortMenu::portChosen);
    m.ports.portAction(3)->trigger();
    QCOMPARE(chosen.count(), 0);
    QVERIFY(!m.ports.portAction(3)->isChecked());
    QVERIFY(m.ports.portAction(2)->isChecked());
    m.ports.portAction(2)->trigger();
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(chosen.first().first().toInt(), 2);
}

void TestPortMenu::otherPortOffersSystemPortsAndGivesTypedPath()
{
    Menu m;
    m.ports.setSystemPorts({item(QStringLiteral("ttyUSB3 \u2014 FT232R USB UART"), QStringLiteral("/fake/ttyUSB3"))});
    m.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&m.window));
    QCOMPARE(m.ports.otherPortAction()->shortcut(), QKeySequence()); // reached by its access key
    QSignalSpy chosen(&m.ports, &PortMenu::otherPortChosen);
    m.ports.otherPortAction()->trigger();
    OtherPortDialog* dialog = m.ports.otherPortDialog();
    QVERIFY(dialog);
    QTRY_VERIFY(dialog->isVisible());
    // The system's ports are offered; any path can be typed.
    QComboBox* field = dialog->pathField();
    QVERIFY(field->isEditable());
    QCOMPARE(field->itemText(0), QStringLiteral("/fake/ttyUSB3"));
    field->lineEdit()->clear();
    QTest::keyClicks(field->lineEdit(), QStringLiteral("/fake/rfcomm0"));
    QTest::keyClick(field->lineEdit(), Qt::Key_Return);

    QTRY_COMPARE(chosen.count(), 1);
    QCOMPARE(chosen.first().first().toString(), QStringLiteral("/fake/rfcomm0"));
    QTRY_VERIFY(!m.ports.otherPortDialog());
}

QTEST_MAIN(TestPortMenu)
#include "test_port_menu.moc"
