/*
 * Builds the non-modal About dialog with a fixed layout in twips. The constructor places the icon,
 * the title, version and description labels and the OK button. It then finds the labels again by
 * object name to add the licence tooltip and the version text, so the names given to label() must
 * stay the same. paintEvent draws an etched separator over the dialog's normal painting.
 */
#include "ui/AboutBox.h"

#include "ui/Artwork.h"
#include "ui/Colours.h"
#include "ui/Fonts.h"
#include "ui/Twips.h"

#include <talvo/Version.h>

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace {

// The label belongs to `parent`, which deletes it; word wrap is on by default and callers turn it
// off for one-line labels.
QLabel* label(QWidget* parent, const char* name, const QString& text, const QRect& geometry, double points,
              const QColor& colour)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setGeometry(geometry);
    l->setFont(arial(points));
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, colour);
    l->setPalette(pal);
    return l;
}

} // namespace

QString AboutBox::versionText()
{
    return tr("Version %1.%2.%3").arg(talvo::kVersionMajor).arg(talvo::kVersionMinor).arg(talvo::kVersionPatch);
}

AboutBox::AboutBox(QWidget* parent)
    : QDialog(parent,
              Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                  | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmAbout"));
    // Deleted on close and not modal, so a caller must not keep the pointer once the box is
    // closed.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setFixedSize(twips(5736), twips(3180));

    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("picIcon"));
    icon->setPixmap(programIcon().pixmap(twips(384), twips(384)));
    icon->setGeometry(twipsRect(240, 240, 384, 384));

    QLabel* title
        = label(this, "lblTitle", tr("OEM Talvo Test Program"), twipsRect(960, 480, 3888, 480), 12, colours::black);
    title->setWordWrap(false);
    // Created empty; its text is set once the dialog is built, by finding it as "lblVersion".
    label(this, "lblVersion", QString(), twipsRect(960, 1080, 3888, 228), 9, palette().color(QPalette::WindowText))
        ->setWordWrap(false);
    label(this, "lblDescription",
          tr("Test program for evaluation of the Vandrel RK47310 board. "
             "For engineering evaluation only; not for use on patients."),
          twipsRect(936, 1560, 4596, 696), 9, colours::black);

    auto* ok = new QPushButton(tr("OK"), this);
    ok->setObjectName(QStringLiteral("cmdOK"));
    ok->setFont(QApplication::font());
    ok->setGeometry(twipsRect(4245, 2625, 1260, 345));
    // Enter presses the default button; Escape rejects the dialog, and both
    // close it.
    ok->setDefault(true);
    ok->setAutoDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    ok->setFocus();

    // The licence, where the fixed layout has no room for another line.
    const QString licence = tr("Free software under the GNU General Public License, version 3 or later.");
    // findChild returns the first child with the name, so a second label named "lblVersion" or
    // "lblDescription" would change which one gets the tooltip.
    findChild<QLabel*>(QStringLiteral("lblVersion"))->setToolTip(licence);
    findChild<QLabel*>(QStringLiteral("lblDescription"))->setToolTip(licence);

    // Load: the version label and the caption.
    findChild<QLabel*>(QStringLiteral("lblVersion"))->setText(versionText());
    setWindowTitle(QStringLiteral("Talvo_to_pc"));
    setWindowIcon(programIcon());
}

void AboutBox::paintEvent(QPaintEvent* event)
{
    // The base class paints first, so the separator lines lie on top of the background.
    QDialog::paintEvent(event);
    QPainter p(this);
    // Grey above white, 15 twips apart: one etched separator.
    p.setPen(QPen(colours::grey, 1));
    p.drawLine(twips(90), twips(2445), twips(5660), twips(2445));
    p.setPen(QPen(colours::white, 2));
    // The white line is 2 pixels wide and one pixel lower, 15 twips below the grey one, which
    // gives the etched look.
    p.drawLine(twips(105), twips(2460) + 1, twips(5660), twips(2460) + 1);
}
