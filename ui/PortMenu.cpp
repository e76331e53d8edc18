/*
 * Fills a given menu with the port items and turns their triggers into signals. The eight COMn
 * items are made once and kept by number, and setPortItem and setPortItemTip change them in place.
 * The system's ports are rebuilt at each setSystemPorts, inserted before a separator that marks
 * their end, and their paths also fill the Other Port dialog's list. The PortMenu is a child of
 * the menu.
 */
#include "ui/PortMenu.h"

#include <QMenu>

PortMenu::PortMenu(QMenu& menu, QWidget& dialogParent)
    : QObject(&menu)
    , menu_(menu)
    , dialogParent_(dialogParent)
{
    // Port k is kept at portActions_[k - 1]; portAction indexes the same way with at(), so a port
    // of 0 or 9 throws std::out_of_range.
    for (int k = 1; k <= kPortItems; ++k) {
        QAction* item = menu_.addAction(QStringLiteral("COM%1").arg(k));
        item->setObjectName(QStringLiteral("setCOM%1").arg(k));
        item->setCheckable(true);
        // Before any code runs, COM1 carries the check mark.
        item->setChecked(k == 1);
        connect(item, &QAction::triggered, this, [this, k] { emit portChosen(k); });
        portActions_[static_cast<std::size_t>(k - 1)] = item;
    }
    // Tooltips tell what each port is, or why it is greyed.
    menu_.setToolTipsVisible(true);
    menu_.addSeparator();
    // The system's own ports go between the two separators.
    systemPortsEnd_ = menu_.addSeparator();
    systemPortsEnd_->setVisible(false);
    otherPortAction_ = menu_.addAction(tr("&Other Port\u2026"));
    otherPortAction_->setObjectName(QStringLiteral("otherPort"));
    connect(otherPortAction_, &QAction::triggered, this, &PortMenu::showOtherPortDialog);
    rescanAction_ = menu_.addAction(tr("&Rescan Ports"));
    rescanAction_->setObjectName(QStringLiteral("rescanPorts"));
    connect(rescanAction_, &QAction::triggered, this, &PortMenu::rescanRequested);
}

void PortMenu::setPortItem(int port, bool enabled, bool checked)
{
    QAction* item = portAction(port);
    item->setEnabled(enabled);
    item->setChecked(checked);
}

void PortMenu::setPortItemTip(int port, const QString& text)
{
    portAction(port)->setToolTip(text);
}

void PortMenu::setSystemPorts(const QList<SystemPortItem>& items)
{
    // The previous system ports are taken out of the menu and freed before the new ones go in.
    for (QAction* old : std::as_const(systemPortActions_)) {
        menu_.removeAction(old);
        old->deleteLater();
    }
    systemPortActions_.clear();
    systemPortPaths_.clear();
    for (const SystemPortItem& port : items) {
        // A label's ampersand is doubled so it shows as itself rather than marking a shortcut:
        // "A&B" becomes "A&&B" and reads "A&B".
        auto* item = new QAction(QString(port.label).replace(u'&', QStringLiteral("&&")), &menu_);
        item->setCheckable(true);
        item->setChecked(port.checked);
        item->setToolTip(port.tip);
        const QString path = port.path;
        connect(item, &QAction::triggered, this, [this, path] { emit systemPortChosen(path); });
        menu_.insertAction(systemPortsEnd_, item);
        systemPortActions_.append(item);
        systemPortPaths_.append(path);
    }
    // The separator shows only while at least one system port is listed.
    systemPortsEnd_->setVisible(!items.isEmpty());
}

void PortMenu::showOtherPortDialog()
{
    // One dialog at a time: the QPointer clears itself when WA_DeleteOnClose deletes the closed
    // dialog, so the next call makes a new one.
    if (otherPortDialog_) {
        otherPortDialog_->raise();
        otherPortDialog_->activateWindow();
        return;
    }
    // The paths listed at the time it opens.
    otherPortDialog_ = new OtherPortDialog(systemPortPaths_, &dialogParent_);
    otherPortDialog_->setAttribute(Qt::WA_DeleteOnClose);
    connect(otherPortDialog_, &QDialog::accepted, this, [this] {
        const QString path = otherPortDialog_->path();
        // A path of blanks trims to empty and is not reported.
        if (!path.isEmpty())
            emit otherPortChosen(path);
    });
    // open() shows it window-modal and returns at once; the choice comes through accepted.
    otherPortDialog_->open();
}
