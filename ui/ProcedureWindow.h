#pragma once
// The procedure window, beside the main window: the steps with their state,
// the current instruction in large type, a countdown and progress for waits
// and spans, the live level and whether it has settled, the identity form
// when the board's identity is asked for, and Next, Repeat, Skip and Abort.
// A view: it shows what it is given and reports what the operator asks for.

#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>
#include <optional>

class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QWidget;

class ProcedureWindow : public QWidget {
    Q_OBJECT
public:
    // The identity form's fields, in this order: serial number, firmware,
    // hardware revision, operator, reference gas, gas certificate.
    using IdentityFields = std::array<QString, 6>;

    explicit ProcedureWindow(QWidget* parent = nullptr);

    void setProcedure(const QString& title, const QStringList& steps);
    void setStepState(int index, const QString& state);
    void setCurrentStep(int index);
    void setInstruction(const QString& text);
    // Empty: nothing to count down.
    void setCountdown(std::optional<double> secondsLeft, std::optional<double> fraction);
    // The live level, and whether it holds (shown only while a step settles).
    void setLevel(std::optional<double> mmhg, std::optional<bool> settled);
    // Opens the form filled with `given`; an open form keeps what was typed.
    void showIdentityForm(const IdentityFields& given);
    void hideIdentityForm();
    IdentityFields identity() const;
    // What Next does now ("Next", "Mark Switch", "Go On"), and whether the operator may press it.
    void setNextAction(const QString& caption, bool enabled);
    void setRunning(bool running);
    void setVerdict(const QString& text);

signals:
    void nextRequested();
    void repeatRequested();
    void skipRequested(const QString& reason);
    void abortRequested(const QString& reason);

private:
    QLabel* title_;
    QListWidget* steps_;
    QLabel* instruction_;
    QProgressBar* progress_;
    QLabel* countdown_;
    QLabel* level_;
    QWidget* identityForm_;
    std::array<QLineEdit*, 6> identity_{};
    QLabel* verdict_;
    QPushButton* next_;
    QPushButton* repeat_;
    QPushButton* skip_;
    QPushButton* abort_;
};
