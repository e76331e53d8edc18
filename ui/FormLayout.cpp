/*
 * Holds every control of the main window as one row of a table and hands out that table, a single
 * row looked up by name, and the items of the two compensation lists. The table is built once, on
 * first use, and then kept for the rest of the program, so the span and the references handed out
 * stay valid. Places and sizes are in twips (1440 to the inch), measured from the client area's
 * top-left corner.
 */
#include "ui/FormLayout.h"

#include "ui/Colours.h"

#include <QCoreApplication>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using K = ControlKind;
// A default-constructed QColor is invalid, and the header treats an invalid colour as "use the
// default", so rows with kDefault keep the widget's own text or border colour.
const QColor kDefault;

// The function-local static is built on the first call only; every later call returns the same
// vector by reference. For example, the title row starts at x 120 and is 9132 wide, so it ends at
// 9252, inside the 9408-twip client width. QT_TRANSLATE_NOOP only marks a text for translation in
// the "Form1" context and leaves the literal as it is, so texts that are plain strings, such as
// the readouts' "00" or the axis labels "70" and "10", are never translated.
const std::vector<ControlEntry>& table()
{
    // One control a line, as the layout reads best.
    // clang-format off
    static const std::vector<ControlEntry> rows = {
        {"Label11", K::Title, 120, 0, 9132, 372, QT_TRANSLATE_NOOP("Form1", "Talvo OEM  -  RK 47310  -  Evaluation Software"), 12.6, true, colours::darkGrey, false, nullptr},
        {"Shape3", K::Frame, 120, 600, 2292, 1212, nullptr, 0, false, colours::orange, false, nullptr},
        {"Shape1", K::Frame, 2760, 600, 1092, 1212, nullptr, 0, false, colours::purple, false, nullptr},
        {"Shape2", K::Frame, 4320, 600, 1092, 1212, nullptr, 0, false, colours::blue, false, nullptr},
        {"Shape4", K::Frame, 5880, 600, 3132, 1212, nullptr, 0, false, colours::grey, false, nullptr},
        {"etco2", K::Readout, 240, 720, 972, 600, "00", 24, true, colours::orange, false, nullptr},
        {"inco2", K::Readout, 1320, 720, 972, 600, "00", 24, true, colours::orange, false, nullptr},
        {"respiration", K::Readout, 2880, 720, 852, 600, "0", 24, true, colours::purple, false, nullptr},
        {"fio2", K::Readout, 4440, 720, 852, 600, "0", 24, true, colours::darkBlue, false, nullptr},
        {"Label6", K::Caption, 240, 1320, 972, 492, QT_TRANSLATE_NOOP("Form1", "etCO2 [mmHg]"), 7.8, false, kDefault, false, nullptr},
        {"Label13", K::Caption, 1320, 1320, 972, 492, QT_TRANSLATE_NOOP("Form1", "inCO2 [mmHg]"), 7.8, false, kDefault, false, nullptr},
        {"Label14", K::Caption, 2880, 1320, 852, 612, QT_TRANSLATE_NOOP("Form1", "Respiration Rate [bpm]"), 7.8, false, kDefault, false, nullptr},
        {"Label10", K::Caption, 4440, 1440, 732, 252, QT_TRANSLATE_NOOP("Form1", "FiO2 [%]"), 7.8, false, kDefault, false, nullptr},
        {"Pressure", K::Readout, 6000, 720, 852, 240, "0", 10.2, false, colours::grey, false, nullptr},
        {"Temperature", K::Readout, 6000, 1080, 852, 240, "0", 10.2, false, colours::grey, false, nullptr},
        {"Flowrate", K::Readout, 6000, 1440, 852, 240, "0", 10.2, false, colours::grey, false, nullptr},
        {"Label5", K::Caption, 6960, 720, 1932, 252, QT_TRANSLATE_NOOP("Form1", "Ambient Pressure [mmHg]"), 7.8, false, kDefault, false, nullptr},
        {"Label8", K::Caption, 6960, 1080, 1812, 252, QT_TRANSLATE_NOOP("Form1", "Bench Temperature [°C]"), 7.8, false, kDefault, false, nullptr},
        {"Label1", K::Caption, 6960, 1440, 1812, 252, QT_TRANSLATE_NOOP("Form1", "Flow"), 7.8, false, kDefault, false, nullptr},
        {"Graph", K::Chart, 120, 2040, 8892, 2652, nullptr, 0, false, kDefault, false, nullptr},
        {"Label4", K::Caption, 9120, 2280, 252, 252, "70", 6, true, kDefault, false, nullptr},
        {"Label7", K::Caption, 9120, 2880, 252, 252, "50", 6, true, kDefault, false, nullptr},
        {"Label25", K::Caption, 9120, 3480, 252, 252, "30", 6, true, kDefault, false, nullptr},
        {"Label3", K::Caption, 9120, 4200, 252, 252, "10", 6, true, kDefault, false, nullptr},
        {"Speed", K::Readout, 120, 4800, 972, 360, "50", 10.8, false, colours::black, false, QT_TRANSLATE_NOOP("Form1", "Waveform rate [Hz]")},
        {"Label2", K::Caption, 1200, 4920, 252, 252, QT_TRANSLATE_NOOP("Form1", "Hz"), 6, true, kDefault, false, nullptr},
        {"SelectSpeed", K::Button, 120, 5280, 972, 492, QT_TRANSLATE_NOOP("Form1", "Graph Speed"), 0, false, kDefault, false, QT_TRANSLATE_NOOP("Form1", "Switch the waveform rate between 50 and 25 Hz")},
        {"Flow", K::Readout, 120, 5880, 972, 360, "100", 10.8, false, colours::black, false, QT_TRANSLATE_NOOP("Form1", "Sample flow [ml/min]")},
        {"Label22", K::Caption, 1200, 6000, 492, 372, QT_TRANSLATE_NOOP("Form1", "ml/min"), 6, true, kDefault, false, nullptr},
        {"Command4", K::Button, 120, 6360, 972, 492, QT_TRANSLATE_NOOP("Form1", "Sample Rate"), 0, false, kDefault, false, nullptr},
        {"Error", K::Readout, 1680, 4800, 3732, 360, "", 9, false, colours::red, false, QT_TRANSLATE_NOOP("Form1", "Error text from the board")},
        {"Label15", K::Caption, 4680, 5160, 732, 252, QT_TRANSLATE_NOOP("Form1", "Error"), 7.8, false, kDefault, true, nullptr},
        {"Status", K::Readout, 1680, 5520, 3732, 360, "", 9, false, colours::red, false, QT_TRANSLATE_NOOP("Form1", "Status text from the board")},
        {"Label16", K::Caption, 4680, 5880, 732, 252, QT_TRANSLATE_NOOP("Form1", "Status"), 7.8, false, kDefault, true, nullptr},
        {"Combo1", K::List, 2520, 6360, 1212, 312, nullptr, 0, false, kDefault, false, nullptr},
        {"Label17", K::Caption, 2520, 6720, 1452, 252, QT_TRANSLATE_NOOP("Form1", "N2O Compensation"), 7.8, false, kDefault, false, nullptr},
        {"Combo2", K::List, 4200, 6360, 1212, 312, nullptr, 0, false, kDefault, false, nullptr},
        {"Label19", K::Caption, 4200, 6720, 1452, 252, QT_TRANSLATE_NOOP("Form1", "O2 Compensation"), 7.8, false, kDefault, false, nullptr},
        {"Command3", K::Button, 6360, 4800, 732, 492, QT_TRANSLATE_NOOP("Form1", "FiO2 Cal"), 0, false, kDefault, false, nullptr},
        {"Command2", K::Button, 7320, 4800, 732, 492, QT_TRANSLATE_NOOP("Form1", "5% Cal"), 0, false, kDefault, false, nullptr},
        {"Zero", K::Button, 8280, 4800, 732, 492, QT_TRANSLATE_NOOP("Form1", "Zero Cal"), 0, false, kDefault, false, nullptr},
        {"Image1", K::Picture, 6360, 5880, 2640, 600, nullptr, 0, false, kDefault, false, nullptr},
    };
    // clang-format on
    return rows;
}

} // namespace

// The rows come back in table order, and the span stays valid because it looks into the static
// vector.
std::span<const ControlEntry> formLayout()
{
    return table();
}

// A linear search through the rows, comparing the whole name. If two rows had the same name, the
// first one would be returned.
const ControlEntry& controlEntry(std::string_view name)
{
    const auto& rows = table();
    const auto it = std::find_if(rows.begin(), rows.end(), [&](const ControlEntry& c) { return name == c.name; });
    // An unknown name throws std::out_of_range naming the control, rather than returning some
    // default row.
    if (it == rows.end())
        throw std::out_of_range("no control named " + std::string(name));
    return *it;
}

// Nine items, 0% to 80% in steps of ten, built fresh on each call. They are not marked for
// translation, so they show the same in every locale.
QStringList n2oItems()
{
    return {QStringLiteral("0%"),  QStringLiteral("10%"), QStringLiteral("20%"),
            QStringLiteral("30%"), QStringLiteral("40%"), QStringLiteral("50%"),
            QStringLiteral("60%"), QStringLiteral("70%"), QStringLiteral("80%")};
}

// Eight items, 20% to 90% in steps of ten. Like the N2O list, it starts again on each call.
QStringList o2Items()
{
    return {QStringLiteral("20%"), QStringLiteral("30%"), QStringLiteral("40%"), QStringLiteral("50%"),
            QStringLiteral("60%"), QStringLiteral("70%"), QStringLiteral("80%"), QStringLiteral("90%")};
}
