#pragma once
// A review window's own tools on its Trends toolbar: the Markers list, whose
// items rename, move or delete a marker, and Qualification…, the board's
// identity, the operator, the reference gas and the step limits;
// and the questions a review asks (Add Marker, a marker's new text, the
// board's identity). The tools say what the operator asked for through
// their signals and their answers; the review keeps the changes.

#include "ui/MarkerEntry.h"
#include "ui/QualificationDialog.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QMenu;
class TrendsWindow;

class CaptureTrendsTools : public QObject {
    Q_OBJECT
public:
    // A marker as the Markers list shows it.
    struct Marker {
        int id = 0;
        QString caption;
        QString text;
        std::int64_t timeMs = 0;
    };

    // Adds the tools to `window`'s toolbar. `markers` lists the markers
    // each time the Markers list opens; `originMs` is the run's first
    // reading, where typed times count from.
    CaptureTrendsTools(TrendsWindow& window, std::function<std::vector<Marker>()> markers, std::int64_t originMs);

    // Add Marker: the text and the time, `atMs` to begin with; nothing
    // when cancelled.
    std::optional<MarkerEntry> askNewMarker(std::int64_t atMs) const;
    // The board's identity, the operator, the reference gas and the step
    // response's limits, `current` to begin with; nothing when cancelled.
    std::optional<QualificationDialog::Entry> askQualification(const QualificationDialog::Entry& current) const;
    // A passing message in the window's status bar.
    void showMessage(const QString& text) const;

    QMenu* markersMenu() const { return markersMenu_; }

signals:
    void renameRequested(int id, const QString& text);
    void moveRequested(int id, std::int64_t timeMs, const QString& text);
    void removeRequested(int id);
    void qualificationRequested();

private:
    void fillMarkersMenu();

    QPointer<TrendsWindow> window_;
    std::function<std::vector<Marker>()> markers_;
    std::int64_t originMs_ = 0;
    QMenu* markersMenu_ = nullptr;
};
