/*
 * Shows a modal form with the marker's text and its time, where the time is written relative to
 * the run's origin. Each edit of the time is parsed back, and OK is enabled only while that parse
 * succeeds. ask runs the dialog and gives back the entry once it is accepted.
 */
#include "ui/MarkerDialog.h"

#include "analysis/ElapsedText.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

MarkerDialog::MarkerDialog(QWidget* parent, const QString& title, const Entry& initial, std::int64_t originMs,
                           bool timeEditable)
    : QDialog(parent)
    , origin_(originMs)
{
    setWindowTitle(title);
    setObjectName(QStringLiteral("markerDialog"));
    text_ = new QLineEdit(initial.text, this);
    text_->setObjectName(QStringLiteral("markerText"));
    text_->setPlaceholderText(tr("optional"));
    // Shows the time relative to the origin. For example, timeMs 75000 with origin 60000 shows the
    // elapsed text for 15000 ms.
    time_ = new QLineEdit(elapsedText(initial.timeMs - originMs), this);
    time_->setObjectName(QStringLiteral("markerTime"));
    // A read-only time is still parsed by entry(), so the initial value has to parse for OK to be
    // enabled.
    time_->setReadOnly(!timeEditable);
    time_->setToolTip(tr("From the run's first reading, as h:mm:ss.mmm (or m:ss.mmm, or seconds)"));
    problem_ = new QLabel(this);
    problem_->setStyleSheet(QStringLiteral("color: #c00000"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The time is checked again on every edit, so OK and the problem text always follow what has
    // been typed.
    connect(time_, &QLineEdit::textChanged, this, &MarkerDialog::check);
    auto* form = new QFormLayout(this);
    form->addRow(tr("Marker text:"), text_);
    form->addRow(tr("Time:"), time_);
    form->addRow(problem_);
    form->addRow(buttons);
    // Runs once before the dialog is shown, so OK starts in a state that matches the initial time.
    check();
}

std::optional<MarkerDialog::Entry> MarkerDialog::entry() const
{
    const auto elapsed = parseElapsedText(time_->text());
    if (!elapsed)
        return std::nullopt;
    // Adds the origin back, which undoes the subtraction made when the field was filled: 15000
    // typed as elapsed becomes 75000. Surrounding spaces are trimmed from the text.
    return Entry{text_->text().trimmed(), origin_ + *elapsed};
}

void MarkerDialog::check()
{
    const bool ok = entry().has_value();
    ok_->setEnabled(ok);
    problem_->setText(ok ? QString() : tr("Type the time as h:mm:ss.mmm"));
}

std::optional<MarkerDialog::Entry> MarkerDialog::ask(QWidget* parent, const QString& title, const Entry& initial,
                                                     std::int64_t originMs, bool timeEditable)
{
    MarkerDialog dialog(parent, title, initial, originMs, timeEditable);
    // Cancel, or closing the window, returns nothing.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // The time field is parsed again to build the result.
    return dialog.entry();
}
