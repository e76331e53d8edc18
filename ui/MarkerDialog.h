#pragma once
// Add Marker and Move Marker: the marker's optional short text and, where
// the marker may be placed anywhere in the run (a finished run), its time,
// typed exactly as the window shows times: h:mm:ss.mmm from the run's
// first reading.

#include "ui/MarkerEntry.h"

#include <QDialog>

#include <cstdint>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

class MarkerDialog : public QDialog {
    Q_OBJECT
public:
    using Entry = MarkerEntry;

    // `originMs` is the run's first reading; without `timeEditable` the
    // time is shown but not changed.
    MarkerDialog(QWidget* parent, const QString& title, const Entry& initial, std::int64_t originMs,
                 bool timeEditable);

    // What was typed; nothing while the time is no time.
    std::optional<Entry> entry() const;
    QLineEdit* textField() const { return text_; }
    QLineEdit* timeField() const { return time_; }

    // Asks; nothing when cancelled.
    static std::optional<Entry> ask(QWidget* parent, const QString& title, const Entry& initial, std::int64_t originMs,
                                    bool timeEditable);

private:
    void check();

    std::int64_t origin_ = 0;
    QLineEdit* text_ = nullptr;
    QLineEdit* time_ = nullptr;
    QLabel* problem_ = nullptr;
    QPushButton* ok_ = nullptr;
};
