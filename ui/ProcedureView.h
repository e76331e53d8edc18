#pragma once
// What the procedure's controller asks of the window that shows a run: the
// steps with their state, the instruction, a countdown, the live level, the
// identity form, what Next does, the verdict and the report. The operator's
// choices (Next, Repeat, Skip with a reason, Abort with a reason) come back
// as calls on the controller.

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

class ProcedureView {
public:
    // The identity form's fields, in this order: serial number, firmware,
    // hardware revision, operator, reference gas, gas certificate.
    using IdentityFields = std::array<QString, 6>;

    virtual ~ProcedureView() = default;

    virtual void setProcedure(const QString& title, const QStringList& steps) = 0;
    // Empty: pending.
    virtual void setStepState(int index, const QString& state) = 0;
    // -1: none.
    virtual void setCurrentStep(int index) = 0;
    virtual void setInstruction(const QString& text) = 0;
    // Empty: nothing to count down.
    virtual void setCountdown(std::optional<double> secondsLeft, std::optional<double> fraction) = 0;
    // The live level, and whether it holds (shown only while a step settles).
    virtual void setLevel(std::optional<double> mmhg, std::optional<bool> settled) = 0;
    // Opens the form filled with `given`; an open form keeps what was typed.
    virtual void showIdentityForm(const IdentityFields& given) = 0;
    virtual void hideIdentityForm() = 0;
    virtual IdentityFields identity() const = 0;
    // What Next does now ("Next", "Mark Switch", "Go On"), and whether the operator may press it.
    virtual void setNextAction(const QString& caption, bool enabled) = 0;
    // Repeat, Skip and Abort work while a run goes on.
    virtual void setRunning(bool running) = 0;
    virtual void setVerdict(const QString& text) = 0;
    // Comes into view, beside the main window.
    virtual void present() = 0;
    // Something went wrong that the operator must know of.
    virtual void warn(const QString& text) = 0;
    // The report written at the end, shown.
    virtual void showReport(const QString& path) = 0;
};
