#pragma once
// What the controllers beside the board session (the Trends, the
// procedures) ask of the main window: passing messages, a warning to
// acknowledge, Add Marker over it, and its icon for their own windows. No
// widgets here; the main window is one such view.

#include "ui/MarkerEntry.h"

#include <QIcon>
#include <QString>

#include <optional>

class MainWindowView {
public:
    virtual ~MainWindowView() = default;

    // A passing message about a file, in the status bar.
    virtual void showFileMessage(const QString& text, const QString& full = {}) = 0;
    // Something that went wrong, told so that the operator acknowledges it.
    virtual void showWarning(const QString& title, const QString& text) = 0;
    // Add Marker over the window, `initial` to begin with, times counted
    // from `originMs`; the time is shown, not changed. Nothing when cancelled.
    virtual std::optional<MarkerEntry> askMarker(const QString& title, const MarkerEntry& initial,
                                                 std::int64_t originMs) = 0;
    // The program's icon, for windows of its own.
    virtual QIcon icon() const = 0;
};
