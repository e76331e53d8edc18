#pragma once
// Qualification…: what the operator enters about a capture for its report,
// in one dialog: the board's serial number and revisions, the operator's
// name, the reference gas and its certificate, and the limits the step
// response is judged against (the longest rise, fall, delay and total
// response, in milliseconds; "not set" leaves one out).

#include <QDialog>

#include <optional>

class QLineEdit;
class QSpinBox;

class QualificationDialog : public QDialog {
    Q_OBJECT
public:
    struct Entry {
        QString serialNumber;
        QString firmwareRevision;
        QString hardwareRevision;
        QString operatorName;
        QString gasConcentration;
        QString gasCertificate;
        std::optional<int> maxRiseMs;
        std::optional<int> maxFallMs;
        std::optional<int> maxDelayMs;
        std::optional<int> maxTotalMs;
        bool operator==(const Entry&) const = default;
    };

    QualificationDialog(QWidget* parent, const Entry& initial);

    // What is entered now, texts trimmed.
    Entry entry() const;

    // Asks; nothing when cancelled.
    static std::optional<Entry> ask(QWidget* parent, const Entry& initial);

private:
    QLineEdit* serial_ = nullptr;
    QLineEdit* firmware_ = nullptr;
    QLineEdit* hardware_ = nullptr;
    QLineEdit* operator_ = nullptr;
    QLineEdit* gas_ = nullptr;
    QLineEdit* certificate_ = nullptr;
    QSpinBox* maxRise_ = nullptr;
    QSpinBox* maxFall_ = nullptr;
    QSpinBox* maxDelay_ = nullptr;
    QSpinBox* maxTotal_ = nullptr;
};
