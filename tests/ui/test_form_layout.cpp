// The main window as the operator sees it: every control of the layout
// table with its kind, place, text, font and colour, the invariants of the
// layout, the colours as they are painted, menus, keyboard, the clock and
// shutdown.

#include "app/TrendsControl.h"
#include "tests/support/BoardFixture.h"
#include "ui/ClockText.h"
#include "ui/Colours.h"
#include "ui/FormLayout.h"
#include "ui/ReadoutLabel.h"
#include "ui/ShapeRect.h"
#include "ui/TrendsWindow.h"
#include "ui/Twips.h"
#include "ui/WaveformChart.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>

class TestFormLayout : public QObject {
    Q_OBJECT
private slots:
    void controlsFollowTheTable_data();
    void controlsFollowTheTable();
    void layoutInvariants();
    void paintedTextColours_data();
    void paintedTextColours();
    void enterPressesTheFocusedButton_data();
    void enterPressesTheFocusedButton();
    void lists();
    void windowFrame();
    void menus();
    void portMenuReachesTheSession();
    void trendsItemOpensTheTrendsWindow();
    void portItemLeavesClockAlone();
    void linkStatusFitsBesideTheClock();
    void focusOrder();
    void clockFormat_data();
    void clockFormat();
    void clockRuns();
    void keyboardShortcuts();
    void exitAndCloseEndTheProgram_data();
    void exitAndCloseEndTheProgram();
};

namespace {

// Searches every descendant of the central widget by object name. A missing name calls qFatal,
// which ends the whole test run instead of failing one row, so a renamed control is reported at
// once.
QWidget* control(Form1& w, const char* name)
{
    auto* widget = w.centralWidget()->findChild<QWidget*>(QLatin1String(name));
    if (!widget)
        qFatal("no control %s", name);
    return widget;
}

// ReadoutLabel is tried before QLabel so that a readout's own text() is used. Any other widget
// kind yields an empty string, and that is only compared when the table gives a text.
QString textOf(QWidget* widget)
{
    if (auto* r = qobject_cast<ReadoutLabel*>(widget))
        return r->text();
    if (auto* l = qobject_cast<QLabel*>(widget))
        return l->text();
    if (auto* b = qobject_cast<QPushButton*>(widget))
        return b->text();
    return QString();
}

// Maps each table kind to the widget class it must be built as. Title, Caption and Picture all
// need a QLabel, and List needs a combo box that is not editable. A kind value outside the switch
// falls through to false.
bool hasKind(QWidget* w, ControlKind kind)
{
    switch (kind) {
    case ControlKind::Title:
    case ControlKind::Caption:
    case ControlKind::Picture: return qobject_cast<QLabel*>(w) != nullptr;
    case ControlKind::Frame: return qobject_cast<ShapeRect*>(w) != nullptr;
    case ControlKind::Readout: return qobject_cast<ReadoutLabel*>(w) != nullptr;
    case ControlKind::Chart: return qobject_cast<WaveformChart*>(w) != nullptr;
    case ControlKind::Button: return qobject_cast<QPushButton*>(w) != nullptr;
    case ControlKind::List: {
        auto* c = qobject_cast<QComboBox*>(w);
        return c && !c->isEditable();
    }
    }
    return false;
}

// The darkest pixel of a widget as it is painted: for text on a light
// background, the colour the text is drawn in.
QColor darkestPixel(QWidget* w)
{
    // grab() renders the widget into an image the way it would appear on screen. Starting from
    // white means a widget with nothing darker than white returns white.
    const QImage image = w->grab().toImage();
    QColor darkest = Qt::white;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The test is a strict less-than on lightness, so among equally dark pixels the first
            // one in row order is kept.
            if (c.lightness() < darkest.lightness())
                darkest = c;
        }
    }
    return darkest;
}

// Each RGB channel must be within the tolerance on its own, and alpha is ignored. For example,
// (100, 50, 0) against (120, 60, 20) with tolerance 24 passes, but a 25 difference in any one
// channel fails.
bool near(const QColor& a, const QColor& b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

// Formats a colour as "(r, g, b)" for the failure messages of the colour check.
QString rgb(const QColor& c)
{
    return QStringLiteral("(%1, %2, %3)").arg(c.red()).arg(c.green()).arg(c.blue());
}

} // namespace

// Adds one row per table entry, tagged with the entry's name and holding its index. Duplicate
// names would give duplicate tags, and layoutInvariants rejects those.
void TestFormLayout::controlsFollowTheTable_data()
{
    QTest::addColumn<int>("row");
    int row = 0;
    for (const ControlEntry& entry : formLayout())
        QTest::newRow(entry.name) << row++;
}

void TestFormLayout::controlsFollowTheTable()
{
    QFETCH(int, row);
    const ControlEntry& entry = formLayout()[static_cast<std::size_t>(row)];
    // Each row builds its own board and window, so no state is carried between controls.
    FakeBoard board;
    QWidget* w = control(*board.window, entry.name);
    // On failure, the message is the class the widget was actually built as.
    QVERIFY2(hasKind(w, entry.kind), w->metaObject()->className());

    // 15 twips to the logical pixel, within one pixel.
    const QRect got = w->geometry();
    // The tolerance is one pixel, i.e. 15 twips. For a table width of 1200 twips, 80 px (1200) and
    // 79 px (1185) pass, while 78 px (1170, off by 30) fails. This lambda hides the file-scope
    // near() inside this function.
    const auto near = [](int pixels, int twips) { return std::abs(pixels * 15 - twips) <= 15; };
    QVERIFY2(
        near(got.x(), entry.x) && near(got.y(), entry.y) && near(got.width(), entry.width)
            && near(got.height(), entry.height),
        qPrintable(QStringLiteral("at %1,%2 %3x%4 px").arg(got.x()).arg(got.y()).arg(got.width()).arg(got.height())));

    // The text is checked only when the table gives one. The tooltip is always compared, with a
    // null table tooltip meaning the control must have none.
    if (entry.text)
        QCOMPARE(textOf(w), QString::fromUtf8(entry.text));
    QCOMPARE(w->toolTip(), entry.toolTip ? QString::fromUtf8(entry.toolTip) : QString());

    // A frame's table colour is its border colour, and its border must be 2 wide. The return skips
    // the font checks, which do not apply to frames.
    if (entry.kind == ControlKind::Frame) {
        auto* frame = qobject_cast<ShapeRect*>(w);
        QCOMPARE(frame->borderColour(), entry.colour);
        QCOMPARE(frame->borderWidth(), 2);
        return;
    }
    // Charts and pictures carry no text, so no font or colour is checked for them.
    if (entry.kind == ControlKind::Chart || entry.kind == ControlKind::Picture)
        return;
    QCOMPARE(w->font().family(), QStringLiteral("Arial"));
    // A table size of zero or less means the default of 9.6 points.
    QCOMPARE(w->font().pointSizeF(), entry.points > 0 ? entry.points : 9.6);
    QCOMPARE(w->font().bold(), entry.bold);
    // An invalid table colour leaves the text colour unchecked.
    if (entry.colour.isValid())
        QCOMPARE(w->palette().color(QPalette::WindowText), entry.colour);
    // Readouts must show as sunken boxes drawn on the Base role rather than the window background.
    if (auto* r = qobject_cast<ReadoutLabel*>(w)) {
        QCOMPARE(r->frameShadow(), QFrame::Sunken);
        QCOMPARE(r->backgroundRole(), QPalette::Base);
    }
}

void TestFormLayout::layoutInvariants()
{
    FakeBoard board;
    Form1& w = *board.window;
    // The rectangle is in the central widget's own coordinates, starting at 0,0, which is what the
    // controls' geometry is compared against.
    const QRect client = w.centralWidget()->rect();
    QStringList names;
    for (const ControlEntry& entry : formLayout()) {
        // The name is checked before it is appended, so a second entry with the same name fails
        // here.
        QVERIFY2(!names.contains(QLatin1String(entry.name)), entry.name);
        names << QLatin1String(entry.name);
        QWidget* c = control(w, entry.name);
        QVERIFY2(client.contains(c->geometry()), entry.name);
        // isVisibleTo checks visibility relative to the window, so it holds even though the window
        // is never shown in this test.
        QVERIFY2(c->isVisibleTo(&w), entry.name);
    }
    // Frames enclose groups and may meet the captions below them; nothing
    // else overlaps anything.
    const auto entries = formLayout();
    // Every pair is compared once (j starts after i), and a pair is skipped when either side is a
    // frame.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        for (std::size_t j = i + 1; j < entries.size(); ++j) {
            if (entries[i].kind == ControlKind::Frame || entries[j].kind == ControlKind::Frame)
                continue;
            const QRect a = control(w, entries[i].name)->geometry();
            const QRect b = control(w, entries[j].name)->geometry();
            QVERIFY2(!a.intersects(b),
                     qPrintable(QStringLiteral("%1 overlaps %2").arg(entries[i].name, entries[j].name)));
        }
    }
    // Every readout the decoder writes has its control in the table.
    for (int r = 0; r < kReadoutCount; ++r)
        QVERIFY(w.readout(static_cast<Readout>(r)));
}

// Only captions and titles get rows. The flag is true for captions, whose text is expected in the
// workspace colour, and false for titles, which must match the table's colour.
void TestFormLayout::paintedTextColours_data()
{
    QTest::addColumn<bool>("workspace"); // application workspace, else the table's colour
    for (const ControlEntry& entry : formLayout()) {
        if (entry.kind == ControlKind::Caption || entry.kind == ControlKind::Title)
            QTest::newRow(entry.name) << (entry.kind == ControlKind::Caption);
    }
}

void TestFormLayout::paintedTextColours()
{
    QFETCH(bool, workspace);
    // The data tag is the entry's name, so it finds the entry again.
    const ControlEntry& entry = controlEntry(QTest::currentDataTag());
    FakeBoard board;
    Form1& w = *board.window;
    // The window must be shown and exposed before grab() returns real painted pixels.
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The palette's Dark role stands for the application workspace colour.
    const QColor wanted = workspace ? w.palette().color(QPalette::Dark) : entry.colour;
    const QColor painted = darkestPixel(control(w, entry.name));
    // The darkest pixels of the text are the text's colour itself, not black.
    QVERIFY2(near(painted, wanted, 24),
             qPrintable(QStringLiteral("painted %1, wanted %2").arg(rgb(painted), rgb(wanted))));
}

// Each row names a button by object name, the key pressed on it, and the bytes the board must then
// receive. Return, keypad Enter and Space are all tried on Graph Speed, and the FiO2 Cal row
// expects nothing to be written.
void TestFormLayout::enterPressesTheFocusedButton_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("key");
    QTest::addColumn<QByteArray>("sent");
    QTest::newRow("Enter on Graph Speed") << "SelectSpeed" << int(Qt::Key_Return) << QByteArray("S1");
    QTest::newRow("keypad Enter on Graph Speed") << "SelectSpeed" << int(Qt::Key_Enter) << QByteArray("S1");
    QTest::newRow("Space on Graph Speed") << "SelectSpeed" << int(Qt::Key_Space) << QByteArray("S1");
    QTest::newRow("Enter on Zero Cal") << "Zero" << int(Qt::Key_Return) << QByteArray("Z");
    QTest::newRow("Enter on 5% Cal") << "Command2" << int(Qt::Key_Return) << QByteArray("5");
    QTest::newRow("Enter on Sample Rate") << "Command4" << int(Qt::Key_Enter) << QByteArray("F2");
    QTest::newRow("Enter on FiO2 Cal") << "Command3" << int(Qt::Key_Return) << QByteArray();
}

void TestFormLayout::enterPressesTheFocusedButton()
{
    QFETCH(QString, button);
    QFETCH(int, key);
    QFETCH(QByteArray, sent);
    FakeBoard board;
    Form1& w = *board.window;
    w.Load();
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // Load writes to the board, so the written bytes are cleared first; otherwise they would be
    // mixed into what the key sent.
    board.fake->clearWritten();
    QWidget* b = control(w, qPrintable(button));
    b->setFocus();
    // Focus changes may be applied after an event loop pass, so this polls until the button really
    // has focus.
    QTRY_COMPARE(QApplication::focusWidget(), b);
    // A keypad Enter arrives with KeypadModifier set, so it is sent that way here as well.
    const Qt::KeyboardModifiers modifiers = key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
    QTest::keyClick(b, Qt::Key(key), modifiers);
    QTRY_COMPARE(board.fake->written(), sent);
}

// Combo1 must hold 0% to 80% in steps of ten (nine items) and Combo2 20% to 90% (eight items), and
// neither may accept typed text.
void TestFormLayout::lists()
{
    FakeBoard board;
    auto* combo1 = qobject_cast<QComboBox*>(control(*board.window, "Combo1"));
    auto* combo2 = qobject_cast<QComboBox*>(control(*board.window, "Combo2"));
    QStringList items1, items2;
    for (int i = 0; i < combo1->count(); ++i)
        items1 << combo1->itemText(i);
    for (int i = 0; i < combo2->count(); ++i)
        items2 << combo2->itemText(i);
    QCOMPARE(items1, QStringList({"0%", "10%", "20%", "30%", "40%", "50%", "60%", "70%", "80%"}));
    QCOMPARE(items2, QStringList({"20%", "30%", "40%", "50%", "60%", "70%", "80%", "90%"}));
    QVERIFY(!combo1->isEditable());
    QVERIFY(!combo2->isEditable());
}

void TestFormLayout::windowFrame()
{
    FakeBoard board;
    Form1& w = *board.window;
    QCOMPARE(w.windowTitle(), QStringLiteral("TALVO_2_PC"));
    QVERIFY(!w.windowIcon().isNull());
    // Equal minimum and maximum sizes mean the operator cannot resize the window.
    QCOMPARE(w.minimumSize(), w.maximumSize()); // fixed size
    QVERIFY(w.windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(!(w.windowFlags() & Qt::WindowMaximizeButtonHint));
    // Client area 9408 x 7404 twips below the menu bar, status bar included.
    QCOMPARE(w.width(), 627);
    // 7404 / 15 = 493.6, rounded to 494 px below the menu bar, with one pixel allowed either way.
    QVERIFY(std::abs(w.height() - w.menuBar()->sizeHint().height() - 494) <= 1);
    QCOMPARE(w.statusBar()->height(), 25);

    // Centring is checked only after Load and show, against the screen's available area, within
    // one pixel on each axis.
    w.Load();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QRect screen = w.screen()->availableGeometry();
    QVERIFY(std::abs(w.frameGeometry().center().x() - screen.center().x()) <= 1);
    QVERIFY(std::abs(w.frameGeometry().center().y() - screen.center().y()) <= 1);
}

void TestFormLayout::menus()
{
    FakeBoard board;
    Form1& w = *board.window;
    QStringList bar;
    for (QAction* a : w.menuBar()->actions())
        bar << a->text();
    QCOMPARE(bar, QStringList({"&File", "&Port", "&View", "&Test", "&About"}));
    // The fifth bar entry, About, has no submenu and runs directly when chosen.
    QVERIFY(!w.menuBar()->actions().at(4)->menu()); // About acts directly
    auto* file = w.findChild<QMenu*>(QStringLiteral("menDatei"));
    QStringList fileItems;
    // Separators are skipped, so the list holds only the named items in order.
    for (QAction* a : file->actions()) {
        if (!a->isSeparator())
            fileItems << a->text();
    }
    QCOMPARE(fileItems,
             QStringList({"Start Recording\u2026", "Stop Recording", "Open Recording Folder", "Open Recording\u2026",
                          "Replay Recording\u2026", "Pause Replay", "Stop Replay", "Replay Speed",
                          "Save Chart Image\u2026", "Save Report\u2026", "&Exit"}));
    auto* view = w.findChild<QMenu*>(QStringLiteral("menView"));
    QCOMPARE(view->actions().size(), 1);
    QCOMPARE(view->actions().at(0)->text(), QStringLiteral("&Trends\u2026"));
    QCOMPARE(view->actions().at(0)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_T));
    auto* port = w.findChild<QMenu*>(QStringLiteral("menPort"));
    QStringList ports;
    // A checked item gets a trailing "*", so the list shows COM1 as the port chosen at start.
    // Separators appear as the two empty strings.
    for (QAction* a : port->actions())
        ports << a->text() + (a->isChecked() ? "*" : "");
    // The COM items, then (between two separators, the second shown only
    // with ports in between) the system's ports, of which there are none here.
    QCOMPARE(ports,
             QStringList({"COM1*", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8", "", "", "&Other Port\u2026",
                          "&Rescan Ports"}));
}

// The Port menu's items, Other Port… and Rescan Ports reach the session
// (what it makes of them: tests/app/test_port_choices.cpp).
void TestFormLayout::portMenuReachesTheSession()
{
    // The system list holds one USB port numbered 3. The device table marks device 2, that USB
    // port and an rfcomm path as present, so each menu route has something it can open.
    FakeSystemPorts system;
    *system.ports() = {fakeUsbPort(3)};
    FakeDevices devices({2});
    devices.fake->setDevice(fakeUsbPort(3).device, FakeSerialBackend::Device::Present);
    devices.fake->setDevice(QStringLiteral("/fake/rfcomm0"), FakeSerialBackend::Device::Present);
    Board board(std::move(devices.owned), fakePorts(), system);
    Form1& w = *board.window;
    w.Load();
    // After Load the session has opened fakeDevice(2).
    QCOMPARE(devices.fake->openDevice(), fakeDevice(2));

    // Choosing the system port opens its device and moves the check mark off COM2, so only one
    // port item is checked.
    w.systemPortActions().first()->trigger();
    QCOMPARE(devices.fake->openDevice(), QStringLiteral("/fake/ttyUSB3"));
    QVERIFY(w.systemPortActions().first()->isChecked());
    QVERIFY(!w.portAction(2)->isChecked());

    w.portAction(2)->trigger();
    QCOMPARE(devices.fake->openDevice(), fakeDevice(2));
    QVERIFY(w.portAction(2)->isChecked());

    // Device 5 appears only after Load, so its item stays disabled until Rescan Ports runs.
    devices.fake->setDevice(fakeDevice(5), FakeSerialBackend::Device::Present);
    QVERIFY(!w.portAction(5)->isEnabled());
    w.rescanAction()->trigger();
    QVERIFY(w.portAction(5)->isEnabled());

    // The window is shown so the Other Port dialog has a visible parent and can itself be shown.
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.otherPortAction()->trigger();
    OtherPortDialog* dialog = w.otherPortDialog();
    QVERIFY(dialog);
    QTRY_VERIFY(dialog->isVisible());
    dialog->pathField()->lineEdit()->setText(QStringLiteral("/fake/rfcomm0"));
    // Return in the path field accepts the dialog with the typed path.
    QTest::keyClick(dialog->pathField()->lineEdit(), Qt::Key_Return);
    QTRY_COMPARE(devices.fake->openDevice(), QStringLiteral("/fake/rfcomm0"));
    QCOMPARE(w.linkIndicator()->toolTip(), QStringLiteral("rfcomm0 open on /fake/rfcomm0"));
    // The dialog is gone once the path has been opened.
    QTRY_VERIFY(!w.otherPortDialog());
}

// View > Trends… reaches the trends (what they make of it:
// tests/app/test_trends_control.cpp).
void TestFormLayout::trendsItemOpensTheTrendsWindow()
{
    // No trends window exists until the View item is triggered.
    FakeBoard board;
    QVERIFY(!board.trends->window());
    board.window->findChild<QAction*>(QStringLiteral("menTrends"))->trigger();
    QVERIFY(board.trends->window());
    QVERIFY(QTest::qWaitForWindowExposed(board.trends->window()));
}

void TestFormLayout::portItemLeavesClockAlone()
{
    FakeBoard board({1, 2});
    Form1& w = *board.window;
    w.Load();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto* clock = w.findChild<QLabel*>(QStringLiteral("clock"));
    // The check below only means something once the clock is already showing a time.
    QTRY_VERIFY(!clock->text().isEmpty());

    // Pointing at a Port item, as the menu does it.
    for (QAction* item : {w.portAction(1), w.portAction(2)}) {
        // showStatusText is what a menu calls when the pointer rests on an item. The status bar
        // must stay empty and the clock stay shown, and each COM item's tooltip names the device
        // it stands for.
        item->showStatusText(&w);
        QCOMPARE(w.statusBar()->currentMessage(), QString());
        QVERIFY(!clock->isHidden());
        QCOMPARE(item->toolTip(),
                 QStringLiteral("%1 is %2").arg(item->text(), fakeDevice(item == w.portAction(1) ? 1 : 2)));
    }
}

// A status longer than the room beside the clock is shortened; its tooltip
// has all of it.
void TestFormLayout::linkStatusFitsBesideTheClock()
{
    // No device is present and device 1 refuses permission, so COM1 fails with a reason and COM2
    // to COM8 have nothing behind them.
    FakeDevices devices({});
    devices.fake->setDevice(fakeDevice(1), FakeSerialBackend::Device::Forbidden);
    Board failing(std::move(devices.owned), onlyPort1(fakeDevice(1)));
    Form1& w = *failing.window;
    w.Load();
    const QString reason = QStringLiteral("COM1 /fake/COM1: no permission to open it; the user must be in the "
                                          "dialout group (sudo usermod -aG dialout $USER, then log in again)");
    QCOMPARE(w.portAction(1)->toolTip(), reason);
    QCOMPARE(w.linkIndicator()->toolTip(),
             QStringLiteral("No port open: %1; COM2, COM3, COM4, COM5, COM6, COM7, COM8 have no device").arg(reason));
    // The shown text keeps the start of the status and is narrower than the window, while the full
    // reason lives only in the tooltips.
    QVERIFY(w.linkIndicator()->text().startsWith(QStringLiteral("No port open: COM1 ")));
    QVERIFY(w.linkIndicator()->fontMetrics().horizontalAdvance(w.linkIndicator()->text()) < w.width());
}

// Walks the focus chain from the widget focused after Load, keeping only widgets that take Tab
// focus and are visible in the window. The cap of 20 ends the loop if the chain never comes back
// to the start.
void TestFormLayout::focusOrder()
{
    FakeBoard board;
    Form1& w = *board.window;
    w.Load();
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QStringList order;
    QWidget* start = QApplication::focusWidget();
    QVERIFY(start);
    QWidget* current = start;
    do {
        order << current->objectName();
        current = current->nextInFocusChain();
        while (current != start && !(current->focusPolicy() & Qt::TabFocus && current->isVisibleTo(&w)))
            current = current->nextInFocusChain();
    } while (current != start && order.size() < 20);
    QCOMPARE(order,
             QStringList({"SelectSpeed", "Graph", "Combo1", "Combo2", "Zero", "Command2", "Command3", "Command4"}));
}

void TestFormLayout::clockFormat_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("text");
    QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany) << QTime(14, 5, 9) << "14:05:09";
    QTest::newRow("US") << QLocale(QLocale::English, QLocale::UnitedStates) << QTime(14, 5, 9) << "2:05:09\u202fPM";
    QTest::newRow("Finnish") << QLocale(QLocale::Finnish, QLocale::Finland) << QTime(9, 5, 9) << "9.05.09";
    QTest::newRow("C") << QLocale::c() << QTime(23, 59, 0) << "23:59:00";
}

void TestFormLayout::clockFormat()
{
    QFETCH(QLocale, locale);
    QFETCH(QTime, time);
    QFETCH(QString, text);
    // The clock's format must contain no 't', the time-zone field in Qt's format strings.
    QVERIFY(!::clockFormat(locale).contains(u't'));
    // Some locales use a narrow space before AM/PM; compare with plain spaces.
    QCOMPARE(clockText(time, locale).replace(u'\u202f', u' '), text.replace(u'\u202f', u' '));
}

// Polls up to two seconds for the first tick. Either the current second or the one before is
// accepted, because the clock may have ticked just before QTime::currentTime() was read.
void TestFormLayout::clockRuns()
{
    FakeBoard board;
    auto* clock = board.window->statusBar()->findChild<QLabel*>(QStringLiteral("clock"));
    QVERIFY(clock);
    QTRY_VERIFY_WITH_TIMEOUT(!clock->text().isEmpty(), 2000);
    const QTime now = QTime::currentTime();
    QVERIFY2(clock->text() == clockText(now, QLocale()) || clock->text() == clockText(now.addSecs(-1), QLocale()),
             qPrintable(clock->text()));
}

void TestFormLayout::keyboardShortcuts()
{
    FakeBoard board;
    Form1& w = *board.window;
    w.Load();
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // F1 opens the about box, once however often it is pressed.
    QTest::keyClick(&w, Qt::Key_F1);
    QTRY_VERIFY(w.aboutBox() && w.aboutBox()->isVisible());
    // A QPointer becomes null when the box is deleted, which lets the end of the test see the box
    // go.
    QPointer<QWidget> about = w.aboutBox();
    // The about box takes activation, so the main window is activated again before the second F1.
    // That way the key reaches the window and not the box.
    w.activateWindow();
    QTRY_VERIFY(w.isActiveWindow());
    QTest::keyClick(&w, Qt::Key_F1);
    QCOMPARE(w.aboutBox(), about.data());

    // Ctrl+Q ends the program as Exit does.
    w.activateWindow();
    QTRY_VERIFY(w.isActiveWindow());
    // Spying on ended shows that Ctrl+Q took the same path as Exit.
    QSignalSpy ended(&w, &Form1::ended);
    QTest::keyClick(&w, Qt::Key_Q, Qt::ControlModifier);
    QTRY_COMPARE(ended.count(), 1);
    QVERIFY(!board.port().PortOpen());
    QTRY_VERIFY(!about);
}

void TestFormLayout::exitAndCloseEndTheProgram_data()
{
    QTest::addColumn<bool>("viaMenu");
    QTest::newRow("Exit") << true;
    QTest::newRow("close box") << false;
}

// Runs both ways of ending the program with an about box open and the port open. Each must emit
// ended exactly once, close the port, hide the window and delete the about box.
void TestFormLayout::exitAndCloseEndTheProgram()
{
    QFETCH(bool, viaMenu);
    FakeBoard board;
    Form1& w = *board.window;
    BoardSession& session = *board.session;
    w.Load();
    w.show();
    w.showAbout();
    QPointer<QWidget> about = w.aboutBox();
    QVERIFY(about && about->isVisible());
    QVERIFY(session.port().PortOpen());
    QSignalSpy ended(&w, &Form1::ended);
    if (viaMenu)
        w.findChild<QAction*>(QStringLiteral("menEnde"))->trigger();
    else
        w.close();
    // Checked without waiting, so ended must be emitted synchronously from the trigger or close().
    QCOMPARE(ended.count(), 1);
    QVERIFY(!session.port().PortOpen());
    QVERIFY(!w.isVisible());
    QTRY_VERIFY(!about); // the about box goes with it
}

// QTEST_MAIN supplies main(), creating the application and running every private slot in order.
// The moc include is needed because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestFormLayout)
#include "test_form_layout.moc"
