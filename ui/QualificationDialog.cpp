/*
 * Builds the dialog as three group boxes of form rows: text fields for the board and the test, and
 * spin boxes for the four response limits, each filled from `initial`. entry() reads them back,
 * with texts trimmed and each limit left at zero turned into an empty optional. ask() runs the
 * dialog modally and reads the entry only when it is accepted.
 */
#include "ui/QualificationDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Ten minutes: more than any response a board could be judged by.
constexpr int kLongestLimitMs = 600'000;

QLineEdit* textField(QFormLayout* form, const QString& label, const QString& name, const QString& text,
                     const QString& placeholder = {})
{
    // The field is created without a parent; addRow reparents it into the group box that owns the
    // form.
    auto* field = new QLineEdit(text);
    field->setObjectName(name);
    field->setPlaceholderText(placeholder);
    // Caps input at 200 characters; QLineEdit also cuts an initial text that is longer than that.
    field->setMaxLength(200);
    form->addRow(label, field);
    return field;
}

QSpinBox* limitField(QFormLayout* form, const QString& label, const QString& name, std::optional<int> ms)
{
    auto* field = new QSpinBox;
    field->setObjectName(name);
    // Accepts 0 to 600000 ms, stepping by 10 ms from the arrows.
    field->setRange(0, kLongestLimitMs);
    field->setSingleStep(10);
    field->setSuffix(QStringLiteral(" ms"));
    // 0 is no limit: a response cannot be judged against none at all.
    field->setSpecialValueText(QualificationDialog::tr("not set"));
    // An unset limit is shown as 0, that is "not set"; a limit stored as 0 also comes back unset.
    field->setValue(ms.value_or(0));
    form->addRow(label, field);
    return field;
}

std::optional<int> limitOf(const QSpinBox* field)
{
    // Inverse of the mapping in limitField: 250 gives 250, and 0 gives nothing.
    return field->value() > 0 ? std::optional<int>(field->value()) : std::nullopt;
}

QFormLayout* group(QVBoxLayout* layout, const QString& title)
{
    // The box is unparented until addWidget puts it under the dialog's layout.
    auto* box = new QGroupBox(title);
    auto* form = new QFormLayout(box);
    layout->addWidget(box);
    return form;
}

} // namespace

QualificationDialog::QualificationDialog(QWidget* parent, const Entry& initial)
    : QDialog(parent)
{
    setWindowTitle(tr("Qualification"));
    setObjectName(QStringLiteral("qualificationDialog"));
    auto* layout = new QVBoxLayout(this);

    QFormLayout* board = group(layout, tr("Board"));
    serial_ = textField(board, tr("Serial number:"), QStringLiteral("serialNumber"), initial.serialNumber);
    firmware_
        = textField(board, tr("Firmware revision:"), QStringLiteral("firmwareRevision"), initial.firmwareRevision);
    hardware_
        = textField(board, tr("Hardware revision:"), QStringLiteral("hardwareRevision"), initial.hardwareRevision);

    QFormLayout* test = group(layout, tr("Test"));
    operator_ = textField(test, tr("Operator:"), QStringLiteral("operatorName"), initial.operatorName);
    gas_ = textField(test, tr("Reference gas:"), QStringLiteral("gasConcentration"), initial.gasConcentration,
                     tr("e.g. 5.00 % CO2 in N2"));
    certificate_ = textField(test, tr("Certificate:"), QStringLiteral("gasCertificate"), initial.gasCertificate,
                             tr("the gas cylinder's certificate number"));

    QFormLayout* limits = group(layout, tr("Step response limits"));
    maxRise_ = limitField(limits, tr("Rise time (10-90 %) at most:"), QStringLiteral("maxRiseMs"), initial.maxRiseMs);
    maxFall_ = limitField(limits, tr("Fall time (90-10 %) at most:"), QStringLiteral("maxFallMs"), initial.maxFallMs);
    maxDelay_
        = limitField(limits, tr("Delay (marker to 10 %) at most:"), QStringLiteral("maxDelayMs"), initial.maxDelayMs);
    maxTotal_ = limitField(limits, tr("Total response (marker to 90 %) at most:"), QStringLiteral("maxTotalMs"),
                           initial.maxTotalMs);

    // OK accepts and Cancel rejects, and ask() tests that result.
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

QualificationDialog::Entry QualificationDialog::entry() const
{
    // Brace order must follow Entry's member order: six texts, then rise, fall, delay and total.
    return {serial_->text().trimmed(),   firmware_->text().trimmed(), hardware_->text().trimmed(),
            operator_->text().trimmed(), gas_->text().trimmed(),      certificate_->text().trimmed(),
            limitOf(maxRise_),           limitOf(maxFall_),           limitOf(maxDelay_),
            limitOf(maxTotal_)};
}

std::optional<QualificationDialog::Entry> QualificationDialog::ask(QWidget* parent, const Entry& initial)
{
    // The dialog lives on the stack, so entry() is read after exec() returns but before the dialog
    // is destroyed.
    QualificationDialog dialog(parent, initial);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.entry();
}
