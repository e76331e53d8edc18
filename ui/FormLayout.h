#pragma once
// The main window's controls in one table: kind, place and size in twips,
// initial text, font, colour and tooltip. The window builds itself from it;
// the layout tests hold the built window against it.

#include <QColor>
#include <QStringList>

#include <span>
#include <string_view>

enum class ControlKind {
    Title, // the window's heading
    Frame, // a coloured rectangle around a group of readouts
    Readout, // a bordered label showing a value
    Caption, // a label naming a readout, or an axis label of the chart
    Chart, // the waveform chart
    Button,
    List, // a drop-down list, choose only
    Picture,
};

struct ControlEntry {
    const char* name;
    ControlKind kind;
    int x, y, width, height; // twips, from the client area's top-left corner
    const char* text; // untranslated, in the "Form1" context; null for none
    double points; // Arial size; 0 takes the window's font
    bool bold;
    QColor colour; // text colour, or border colour of a frame; invalid for the default
    bool alignRight;
    const char* toolTip; // untranslated; null for none
};

std::span<const ControlEntry> formLayout();
// The row for `name`; every control of the window has one.
const ControlEntry& controlEntry(std::string_view name);

// The lists' items, in order.
QStringList n2oItems();
QStringList o2Items();

// The window's client area in twips, status bar included.
inline constexpr int kClientWidthTwips = 9408;
inline constexpr int kClientHeightTwips = 7404;
inline constexpr int kStatusBarTwips = 372;
