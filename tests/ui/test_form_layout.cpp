// The main window as the operator sees it: every control's place and size,
// initial texts, fonts, colours, menus, focus order, the clock and shutdown.

#include "tests/support/BoardFixture.h"
#include "ui/ClockText.h"
#include "ui/Colours.h"
#include "ui/ReadoutLabel.h"
#include "ui/ShapeRect.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QtTest>

class TestFormLayout : public QObject {
    Q_OBJECT
private slots:
    void geometry_data();
    void geometry();
    void texts_data();
    void texts();
    void fonts_data();
    void fonts();
    void readoutColours_data();
    void readoutColours();
    void frames();
    void lists();
    void tooltips();
    void windowFrame();
    void menus();
    void focusOrder();
    void clockFormat_data();
    void clockFormat();
    void clockRuns();
    void exitAndCloseEndTheProgram_data();
    void exitAndCloseEndTheProgram();
};

namespace {

QWidget* control(Form1& w, const char* name)
{
    auto* widget = w.centralWidget()->findChild<QWidget*>(QLatin1String(name));
    if (!widget)
        qFatal("no control %s", name);
    return widget;
}

QString textOf(QWidget* widget)
{
    if (auto* r = qobject_cast<ReadoutLabel*>(widget))
        return r->text();
    if (auto* l = qobject_cast<QLabel*>(widget))
        return l->text();
    if (auto* b = qobject_cast<QPushButton*>(widget))
        return b->text();
    return QStringLiteral("<no text>");
}

} // namespace

void TestFormLayout::geometry_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    struct Row {
        const char* name;
        int x, y, w, h;
    };
    const Row rows[] = {
        {"Label11", 120, 0, 9132, 372},     {"Shape3", 120, 600, 2292, 1212},
        {"Shape1", 2760, 600, 1092, 1212},  {"Shape2", 4320, 600, 1092, 1212},
        {"Shape4", 5880, 600, 3132, 1212},  {"etco2", 240, 720, 972, 600},
        {"inco2", 1320, 720, 972, 600},     {"respiration", 2880, 720, 852, 600},
        {"fio2", 4440, 720, 852, 600},      {"Label6", 240, 1320, 972, 492},
        {"Label13", 1320, 1320, 972, 492},  {"Label14", 2880, 1320, 852, 612},
        {"Label10", 4440, 1440, 732, 252},  {"Pressure", 6000, 720, 852, 240},
        {"Temperature", 6000, 1080, 852, 240}, {"Flowrate", 6000, 1440, 852, 240},
        {"Label5", 6960, 720, 1932, 252},   {"Label8", 6960, 1080, 1812, 252},
        {"Label1", 6960, 1440, 1812, 252},  {"Graph", 120, 2040, 8892, 2652},
        {"Label4", 9120, 2280, 252, 252},   {"Label7", 9120, 2880, 252, 252},
        {"Label25", 9120, 3480, 252, 252},  {"Label3", 9120, 4200, 252, 252},
        {"Speed", 120, 4800, 972, 360},     {"Label2", 1200, 4920, 252, 252},
        {"SelectSpeed", 120, 5280, 972, 492}, {"Flow", 120, 5880, 972, 360},
        {"Label22", 1200, 6000, 492, 372},  {"Command4", 120, 6360, 972, 492},
        {"Error", 1680, 4800, 3732, 360},   {"Label15", 4680, 5160, 732, 252},
        {"Status", 1680, 5520, 3732, 360},  {"Label16", 4680, 5880, 732, 252},
        {"Combo1", 2520, 6360, 1212, 312},  {"Label17", 2520, 6720, 1452, 252},
        {"Combo2", 4200, 6360, 1212, 312},  {"Label19", 4200, 6720, 1452, 252},
        {"Command3", 6360, 4800, 732, 492}, {"Command2", 7320, 4800, 732, 492},
        {"Zero", 8280, 4800, 732, 492},     {"Image1", 6360, 5880, 2640, 600},
    };
    for (const Row& r : rows)
        QTest::newRow(r.name) << r.x << r.y << r.w << r.h;
}

void TestFormLayout::geometry()
{
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(int, w);
    QFETCH(int, h);
    FakeBoard board;
    const QRect got = control(*board.window, QTest::currentDataTag())->geometry();
    // 15 twips to the logical pixel, within one pixel.
    const auto near = [](int pixels, int twips) { return std::abs(pixels * 15 - twips) <= 15; };
    QVERIFY2(near(got.x(), x) && near(got.y(), y) && near(got.width(), w) && near(got.height(), h),
             qPrintable(QStringLiteral("at %1,%2 %3x%4 px").arg(got.x()).arg(got.y()).arg(got.width()).arg(got.height())));
}

void TestFormLayout::texts_data()
{
    QTest::addColumn<QString>("text");
    const std::pair<const char*, const char*> rows[] = {
        {"Label11", "Talvo OEM  -  RK 47310  -  Evaluation Software"},
        {"etco2", "00"}, {"inco2", "00"}, {"respiration", "0"}, {"fio2", "0"},
        {"Label6", "etCO2 [mmHg]"}, {"Label13", "inCO2 [mmHg]"}, {"Label14", "Respiration Rate [bpm]"},
        {"Label10", "FiO2 [%]"}, {"Pressure", "0"}, {"Temperature", "0"}, {"Flowrate", "0"},
        {"Label5", "Ambient Pressure [mmHg]"}, {"Label8", "Bench Temperature [°C]"}, {"Label1", "Flow"},
        {"Label4", "70"}, {"Label7", "50"}, {"Label25", "30"}, {"Label3", "10"},
        {"Speed", "50"}, {"Label2", "Hz"}, {"SelectSpeed", "Graph Speed"}, {"Flow", "100"},
        {"Label22", "ml/min"}, {"Command4", "Sample Rate"}, {"Error", ""}, {"Label15", "Error"},
        {"Status", ""}, {"Label16", "Status"}, {"Label17", "N2O Compensation"}, {"Label19", "O2 Compensation"},
        {"Command3", "FiO2 Cal"}, {"Command2", "5% Cal"}, {"Zero", "Zero Cal"},
    };
    for (const auto& [name, text] : rows)
        QTest::newRow(name) << QString::fromUtf8(text);
}

void TestFormLayout::texts()
{
    QFETCH(QString, text);
    FakeBoard board;
    QCOMPARE(textOf(control(*board.window, QTest::currentDataTag())), text);
}

void TestFormLayout::fonts_data()
{
    QTest::addColumn<double>("points");
    QTest::addColumn<bool>("bold");
    const std::tuple<const char*, double, bool> rows[] = {
        {"Label11", 12.6, true}, {"etco2", 24, true}, {"inco2", 24, true}, {"respiration", 24, true},
        {"fio2", 24, true},      {"Label6", 7.8, false}, {"Pressure", 10.2, false}, {"Label4", 6, true},
        {"Speed", 10.8, false},  {"Label2", 6, true}, {"Flow", 10.8, false}, {"Error", 9, false},
        {"Status", 9, false},    {"SelectSpeed", 9.6, false}, {"Combo1", 9.6, false}, {"Zero", 9.6, false},
    };
    for (const auto& [name, points, bold] : rows)
        QTest::newRow(name) << points << bold;
}

void TestFormLayout::fonts()
{
    QFETCH(double, points);
    QFETCH(bool, bold);
    FakeBoard board;
    const QFont font = control(*board.window, QTest::currentDataTag())->font();
    QCOMPARE(font.family(), QStringLiteral("Arial"));
    QCOMPARE(font.pointSizeF(), points);
    QCOMPARE(font.bold(), bold);
}

void TestFormLayout::readoutColours_data()
{
    QTest::addColumn<QColor>("colour");
    const std::pair<const char*, QColor> rows[] = {
        {"etco2", colours::orange},  {"inco2", colours::orange},   {"respiration", colours::purple},
        {"fio2", colours::darkBlue}, {"Pressure", colours::grey},  {"Temperature", colours::grey},
        {"Flowrate", colours::grey}, {"Speed", colours::black},    {"Flow", colours::black},
        {"Error", colours::red},     {"Status", colours::red},     {"Label11", colours::darkGrey},
    };
    for (const auto& [name, colour] : rows)
        QTest::newRow(name) << colour;
}

void TestFormLayout::readoutColours()
{
    QFETCH(QColor, colour);
    FakeBoard board;
    QWidget* w = control(*board.window, QTest::currentDataTag());
    QCOMPARE(w->palette().color(QPalette::WindowText), colour);
    if (auto* r = qobject_cast<ReadoutLabel*>(w)) {
        QCOMPARE(r->frameShadow(), QFrame::Sunken);
        QCOMPARE(r->backgroundRole(), QPalette::Base);
    }
}

void TestFormLayout::frames()
{
    FakeBoard board;
    const std::pair<const char*, QColor> rows[] = {
        {"Shape3", colours::orange}, {"Shape1", colours::purple}, {"Shape2", colours::blue}, {"Shape4", colours::grey}};
    for (const auto& [name, colour] : rows) {
        auto* shape = qobject_cast<ShapeRect*>(control(*board.window, name));
        QVERIFY(shape);
        QCOMPARE(shape->borderColour(), colour);
        QCOMPARE(shape->borderWidth(), 2);
    }
    // Caption labels take the application-workspace colour.
    QCOMPARE(control(*board.window, "Label6")->palette().color(QPalette::WindowText),
             board.window->palette().color(QPalette::Dark));
}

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

void TestFormLayout::tooltips()
{
    FakeBoard board;
    QCOMPARE(control(*board.window, "Speed")->toolTip(), QStringLiteral("Waveform rate [Hz]"));
    QCOMPARE(control(*board.window, "Flow")->toolTip(), QStringLiteral("Sample flow [ml/min]"));
    QCOMPARE(control(*board.window, "Error")->toolTip(), QStringLiteral("Error text from the board"));
    QCOMPARE(control(*board.window, "Status")->toolTip(), QStringLiteral("Status text from the board"));
    QCOMPARE(control(*board.window, "SelectSpeed")->toolTip(),
             QStringLiteral("Switch the waveform rate between 50 and 25 Hz"));
}

void TestFormLayout::windowFrame()
{
    FakeBoard board;
    Form1& w = *board.window;
    QCOMPARE(w.windowTitle(), QStringLiteral("TALVO_2_PC"));
    QVERIFY(!w.windowIcon().isNull());
    QCOMPARE(w.minimumSize(), w.maximumSize()); // fixed size
    QVERIFY(w.windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(!(w.windowFlags() & Qt::WindowMaximizeButtonHint));
    // Client area 9408 x 7404 twips below the menu bar, status bar included.
    QCOMPARE(w.width(), 627);
    QVERIFY(std::abs(w.height() - w.menuBar()->sizeHint().height() - 494) <= 1);
    QCOMPARE(w.statusBar()->height(), 25);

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
    QCOMPARE(bar, QStringList({"&File", "&Port", "&About"}));
    QVERIFY(!w.menuBar()->actions().at(2)->menu()); // About acts directly
    auto* file = w.findChild<QMenu*>(QStringLiteral("menDatei"));
    QStringList fileItems;
    for (QAction* a : file->actions()) {
        if (!a->isSeparator())
            fileItems << a->text();
    }
    QCOMPARE(fileItems, QStringList({"Start Recording\u2026", "Stop Recording", "Open Recording\u2026",
                                     "Stop Replay", "Replay Speed", "Save Chart Image\u2026", "&Exit"}));
    auto* port = w.findChild<QMenu*>(QStringLiteral("menPort"));
    QStringList ports;
    for (QAction* a : port->actions())
        ports << a->text() + (a->isChecked() ? "*" : "");
    QCOMPARE(ports, QStringList({"COM1*", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8"}));
}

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
    QCOMPARE(order, QStringList({"SelectSpeed", "Graph", "Combo1", "Combo2", "Zero", "Command2", "Command3", "Command4"}));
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
    QVERIFY(!::clockFormat(locale).contains(u't'));
    // Some locales use a narrow space before AM/PM; compare with plain spaces.
    QCOMPARE(clockText(time, locale).replace(u'\u202f', u' '), text.replace(u'\u202f', u' '));
}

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

void TestFormLayout::exitAndCloseEndTheProgram_data()
{
    QTest::addColumn<bool>("viaMenu");
    QTest::newRow("Exit") << true;
    QTest::newRow("close box") << false;
}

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
    QCOMPARE(ended.count(), 1);
    QVERIFY(!session.port().PortOpen());
    QVERIFY(!w.isVisible());
    QTRY_VERIFY(!about); // the about box goes with it
}

QTEST_MAIN(TestFormLayout)
#include "test_form_layout.moc"
