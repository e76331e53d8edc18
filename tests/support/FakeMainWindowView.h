#pragma once
// A main window view that keeps what the controllers beside the session
// (the Trends, the procedures) told it, and answers Add Marker as the test
// says: for tests of their logic without the main window.

#include "ui/MainWindowView.h"

#include <QStringList>

class FakeMainWindowView final : public MainWindowView {
public:
    void showFileMessage(const QString& text, const QString& = {}) override { fileMessages.append(text); }
    void showWarning(const QString& title, const QString& text) override
    {
        warnings.append(title + QStringLiteral(": ") + text);
    }
    std::optional<MarkerEntry> askMarker(const QString&, const MarkerEntry& initial, std::int64_t) override
    {
        ++markersAsked;
        if (!markerAnswer)
            return std::nullopt;
        MarkerEntry entry = initial;
        entry.text = *markerAnswer;
        return entry;
    }
    QIcon icon() const override { return {}; }

    QStringList fileMessages; // in order
    QStringList warnings; // "title: text"
    std::optional<QString> markerAnswer; // nothing: Add Marker cancelled
    int markersAsked = 0;
};
