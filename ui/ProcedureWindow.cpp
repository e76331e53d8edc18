/*
 * Builds one top-level window: title, numbered step list, large instruction, hidden identity form,
 * progress bar, countdown, level, verdict and a row of buttons. The controller drives it only
 * through the ProcedureView setters, and the operator's presses come back as the four signals.
 * Skip and Abort first ask for a reason in a modal input box. Each step item holds its state as a
 * suffix after " — ", which setStepState rewrites in place. The identity form is filled only as it
 * opens, so text typed into an open form survives later calls.
 */
#include "ui/ProcedureWindow.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QMessageBox>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

ProcedureWindow::ProcedureWindow(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("procedureWindow"));
    setWindowTitle(tr("Procedure"));
    auto* layout = new QVBoxLayout(this);

    title_ = new QLabel(this);
    QFont titleFont = title_->font();
    titleFont.setBold(true);
    title_->setFont(titleFont);
    layout->addWidget(title_);

    auto* middle = new QHBoxLayout;
    steps_ = new QListWidget(this);
    steps_->setObjectName(QStringLiteral("procedureSteps"));
    // The current step is marked by bold type in setCurrentStep, not by selection, so the operator
    // cannot select items.
    steps_->setSelectionMode(QAbstractItemView::NoSelection);
    steps_->setMinimumWidth(260);
    middle->addWidget(steps_, 2);

    auto* current = new QVBoxLayout;
    instruction_ = new QLabel(this);
    instruction_->setObjectName(QStringLiteral("procedureInstruction"));
    instruction_->setWordWrap(true);
    QFont large = instruction_->font();
    large.setPointSizeF(large.pointSizeF() * 1.8);
    instruction_->setFont(large);
    instruction_->setMinimumHeight(120);
    instruction_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    current->addWidget(instruction_, 1);

    identityForm_ = new QWidget(this);
    auto* form = new QFormLayout(identityForm_);
    const QString labels[6] = {tr("Serial number"), tr("Firmware"),      tr("Hardware revision"),
                               tr("Operator"),      tr("Reference gas"), tr("Gas certificate")};
    // identity_ has six slots, and the labels and IdentityFields use the same order, so index i is
    // the same field everywhere.
    for (std::size_t i = 0; i < identity_.size(); ++i) {
        identity_[i] = new QLineEdit(identityForm_);
        form->addRow(labels[i], identity_[i]);
    }
    // Starts hidden; showIdentityForm uses isHidden() to decide whether to fill it, so it must
    // start hidden.
    identityForm_->hide();
    current->addWidget(identityForm_);

    progress_ = new QProgressBar(this);
    // Counts in thousandths so that a fraction from 0 to 1 maps onto the bar: a fraction of 0.25
    // becomes 250.
    progress_->setRange(0, 1000);
    progress_->setTextVisible(false);
    current->addWidget(progress_);
    countdown_ = new QLabel(this);
    countdown_->setObjectName(QStringLiteral("procedureCountdown"));
    current->addWidget(countdown_);
    level_ = new QLabel(this);
    level_->setObjectName(QStringLiteral("procedureLevel"));
    QFont levelFont = level_->font();
    levelFont.setPointSizeF(levelFont.pointSizeF() * 1.4);
    level_->setFont(levelFont);
    current->addWidget(level_);
    middle->addLayout(current, 3);
    layout->addLayout(middle, 1);

    verdict_ = new QLabel(this);
    verdict_->setObjectName(QStringLiteral("procedureVerdict"));
    QFont verdictFont = verdict_->font();
    verdictFont.setBold(true);
    verdictFont.setPointSizeF(verdictFont.pointSizeF() * 1.4);
    verdict_->setFont(verdictFont);
    layout->addWidget(verdict_);

    auto* buttons = new QHBoxLayout;
    next_ = new QPushButton(tr("&Next"), this);
    next_->setObjectName(QStringLiteral("procedureNext"));
    repeat_ = new QPushButton(tr("&Repeat"), this);
    repeat_->setObjectName(QStringLiteral("procedureRepeat"));
    skip_ = new QPushButton(tr("&Skip\u2026"), this);
    skip_->setObjectName(QStringLiteral("procedureSkip"));
    abort_ = new QPushButton(tr("&Abort\u2026"), this);
    abort_->setObjectName(QStringLiteral("procedureAbort"));
    buttons->addWidget(next_);
    buttons->addWidget(repeat_);
    buttons->addWidget(skip_);
    buttons->addStretch(1);
    buttons->addWidget(abort_);
    layout->addLayout(buttons);

    connect(next_, &QPushButton::clicked, this, &ProcedureWindow::nextRequested);
    connect(repeat_, &QPushButton::clicked, this, &ProcedureWindow::repeatRequested);
    // Cancelling the box (ok false) emits nothing; an empty reason is still emitted, as an empty
    // string.
    connect(skip_, &QPushButton::clicked, this, [this] {
        bool ok = false;
        const QString reason = QInputDialog::getText(this, tr("Skip Step"), tr("Why is this step skipped?"),
                                                     QLineEdit::Normal, QString(), &ok);
        if (ok)
            emit skipRequested(reason.trimmed());
    });
    connect(abort_, &QPushButton::clicked, this, [this] {
        bool ok = false;
        const QString reason = QInputDialog::getText(this, tr("Abort Procedure"),
                                                     tr("Why is the procedure aborted?"), QLineEdit::Normal,
                                                     QString(), &ok);
        // An empty or blank reason becomes a fixed text, so an abort always carries a reason.
        if (ok)
            emit abortRequested(reason.trimmed().isEmpty() ? tr("aborted by the operator") : reason.trimmed());
    });
    resize(760, 480);
}

void ProcedureWindow::setProcedure(const QString& title, const QStringList& steps)
{
    title_->setText(title);
    setWindowTitle(tr("Procedure: %1").arg(title));
    // Clears the old items and their states; every step starts pending with no suffix.
    steps_->clear();
    // Numbers from 1: steps {"Zero", "Span"} become "1. Zero" and "2. Span".
    for (int i = 0; i < steps.size(); ++i)
        steps_->addItem(QStringLiteral("%1. %2").arg(i + 1).arg(steps[i]));
    verdict_->clear();
}

void ProcedureWindow::setStepState(int index, const QString& state)
{
    // item() gives null for an index outside the list, so a bad index changes nothing.
    if (QListWidgetItem* item = steps_->item(index)) {
        // Keeps the part before the first " — ": "2. Span — done" becomes "2. Span", then the new
        // state is appended, or nothing for pending.
        const QString text = item->text().section(QStringLiteral(" \u2014 "), 0, 0);
        item->setText(state.isEmpty() ? text : text + QStringLiteral(" \u2014 ") + state);
    }
}

void ProcedureWindow::setCurrentStep(int index)
{
    // Only the item at index is bold; index -1 leaves none bold, and item(-1) is null, so nothing
    // scrolls.
    for (int i = 0; i < steps_->count(); ++i) {
        QFont font = steps_->item(i)->font();
        font.setBold(i == index);
        steps_->item(i)->setFont(font);
    }
    if (QListWidgetItem* item = steps_->item(index))
        steps_->scrollToItem(item);
}

void ProcedureWindow::setInstruction(const QString& text)
{
    instruction_->setText(text);
}

void ProcedureWindow::setCountdown(std::optional<double> secondsLeft, std::optional<double> fraction)
{
    // With no fraction the bar is hidden and keeps its old value until the next fraction sets it.
    progress_->setVisible(fraction.has_value());
    if (fraction)
        progress_->setValue(static_cast<int>(*fraction * 1000));
    // Rounds up so that 0 appears only when time is up: 2.1 s left shows "3 s left".
    countdown_->setText(secondsLeft ? tr("%1 s left").arg(static_cast<int>(std::ceil(*secondsLeft))) : QString());
}

void ProcedureWindow::setLevel(std::optional<double> mmhg, std::optional<bool> settled)
{
    // One decimal: 37.96 shows "Level 38.0 mmHg".
    QString text = mmhg ? tr("Level %1 mmHg").arg(*mmhg, 0, 'f', 1) : tr("No reading");
    // The settled suffix appears only when the controller passes a value, that is, while a step
    // settles.
    if (settled)
        text += *settled ? tr(" \u2014 settled") : tr(" \u2014 not settled");
    level_->setText(text);
}

void ProcedureWindow::showIdentityForm(const IdentityFields& given)
{
    // Filled once as it opens: what the operator types then stays.
    if (!identityForm_->isHidden())
        return;
    for (std::size_t i = 0; i < identity_.size(); ++i)
        identity_[i]->setText(given[i]);
    identityForm_->show();
}

void ProcedureWindow::hideIdentityForm()
{
    identityForm_->hide();
}

ProcedureWindow::IdentityFields ProcedureWindow::identity() const
{
    IdentityFields fields;
    // Each field is trimmed, so spaces typed around a value never reach the controller.
    for (std::size_t i = 0; i < identity_.size(); ++i)
        fields[i] = identity_[i]->text().trimmed();
    return fields;
}

void ProcedureWindow::setNextAction(const QString& caption, bool enabled)
{
    next_->setText(caption);
    next_->setEnabled(enabled);
}

void ProcedureWindow::setRunning(bool running)
{
    repeat_->setEnabled(running);
    skip_->setEnabled(running);
    abort_->setEnabled(running);
    // Stopping also disables Next; starting leaves Next alone, because only setNextAction enables
    // it.
    if (!running)
        next_->setEnabled(false);
}

void ProcedureWindow::setVerdict(const QString& text)
{
    verdict_->setText(text);
}

void ProcedureWindow::present()
{
    // Beside the main window, which stays as it is.
    if (const QWidget* main = parentWidget()) {
        // Aims 8 pixels to the right of the main window's top-right frame corner.
        QPoint at = main->frameGeometry().topRight() + QPoint(8, 0);
        if (const QScreen* screen = main->screen()) {
            const QRect room = screen->availableGeometry();
            // Clamps each coordinate into the screen's free area so the whole frame stays visible:
            // on a 1920-wide screen a 760-wide window aimed at x 1808 moves to x 1159.
            at.setX(std::max(room.left(), std::min(at.x(), room.right() - frameGeometry().width())));
            at.setY(std::max(room.top(), std::min(at.y(), room.bottom() - frameGeometry().height())));
        }
        move(at);
    }
    // Shows the window, raises it above others and gives it focus, so a window already open comes
    // to the front.
    show();
    raise();
    activateWindow();
}

void ProcedureWindow::warn(const QString& text)
{
    // The warning belongs to this window while it is shown, otherwise to the main window.
    QMessageBox::warning(isVisible() ? this : parentWidget(), tr("Run Procedure"), text);
}

void ProcedureWindow::showReport(const QString& path)
{
    // Opens the file with the desktop's handler for its type; a failure goes unreported here.
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

QString ProcedureWindow::chooseFile(QWidget* parent, const QString& folder)
{
    // Static, so a file can be chosen before any window exists.
    return QFileDialog::getOpenFileName(parent, tr("Run Procedure"), folder, tr("Procedures (*.toml);;All files (*)"));
}
