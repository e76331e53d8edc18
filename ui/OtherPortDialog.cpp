/*
 * Builds the Other Port dialog: an editable field whose drop-down lists the offered paths, the
 * first of them preselected, with Open as the default button, enabled only while the field holds
 * more than blanks; path() returns the field's text trimmed.
 */
#include "ui/OtherPortDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

OtherPortDialog::OtherPortDialog(const QStringList& offered, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("otherPortDialog"));
    setWindowTitle(tr("Other Port"));

    auto* label = new QLabel(tr("Serial device or tcp://HOST:PORT:"), this);
    path_ = new QComboBox(this);
    path_->setObjectName(QStringLiteral("otherPortPath"));
    path_->setEditable(true);
    // Typed text is not added to the list, so the drop-down keeps only the offered paths.
    path_->setInsertPolicy(QComboBox::NoInsert);
    path_->addItems(offered);
    path_->setMinimumContentsLength(32);
    path_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    path_->setCurrentText(offered.isEmpty() ? QString() : offered.first());
    path_->setToolTip(tr("A serial device's path (/dev/ttyUSB0), or the address of a serial device "
                         "server's raw TCP port (tcp://bench7.lab:4001)"));
    // All selected, so typing replaces the suggestion.
    path_->lineEdit()->selectAll();
    label->setBuddy(path_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Open | QDialogButtonBox::Cancel, this);
    QPushButton* openButton = buttons->button(QDialogButtonBox::Open);
    openButton->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Nothing to open without a path.
    connect(path_, &QComboBox::currentTextChanged, this,
            [openButton](const QString& text) { openButton->setEnabled(!text.trimmed().isEmpty()); });
    // Set once here, as the connection only sees later changes; with nothing offered Open starts
    // disabled.
    openButton->setEnabled(!path_->currentText().trimmed().isEmpty());

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(path_);
    layout->addWidget(buttons);
    path_->setFocus();
}

QString OtherPortDialog::path() const
{
    return path_->currentText().trimmed();
}
