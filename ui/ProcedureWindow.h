#pragma once
// The procedure window, beside the main window: the steps with their state,
// the current instruction in large type, a countdown and progress for waits
// and spans, the live level and whether it has settled, the identity form
// when the board's identity is asked for, and Next, Repeat, Skip and Abort.
// A view: it shows what it is given and reports what the operator asks for.

#include "ui/ProcedureView.h"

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

class ProcedureWindow : public QWidget, public ProcedureView {
    Q_OBJECT
public:
    // `parent` is the main window: this one opens beside it.
    explicit ProcedureWindow(QWidget* parent = nullptr);

    void setProcedure(const QString& title, const QStringList& steps) override;
    void setStepState(int index, const QString& state) override;
    void setCurrentStep(int index) override;
    void setInstruction(const QString& text) override;
    void setCountdown(std::optional<double> secondsLeft, std::optional<double> fraction) override;
    void setLevel(std::optional<double> mmhg, std::optional<bool> settled) override;
    void showIdentityForm(const IdentityFields& given) override;
    void hideIdentityForm() override;
    IdentityFields identity() const override;
    void setNextAction(const QString& caption, bool enabled) override;
    void setRunning(bool running) override;
    void setVerdict(const QString& text) override;
    void present() override;

    // Test > Run Procedure…: asks for a procedure file, starting in
    // `folder`; empty when the operator cancels.
    static QString chooseFile(QWidget* parent, const QString& folder);
    void warn(const QString& text) override;
    // Opens the PDF in the desktop's viewer.
    void showReport(const QString& path) override;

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
