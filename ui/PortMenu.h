#pragma once
// The Port menu's items: COM1..COM8, the system's own ports, Other Port… and
// Rescan Ports, with their tooltips. It shows what the session says about
// the ports and reports the operator's choice; opening ports is the
// session's business (see Form1's signals, which forward these).

#include "ui/BoardView.h"
#include "ui/OtherPortDialog.h"

#include <QObject>
#include <QPointer>

#include <array>

class QAction;
class QMenu;
class QWidget;

class PortMenu : public QObject {
    Q_OBJECT
public:
    static constexpr int kPortItems = 8;

    // Adds the items to `menu`; the Other Port dialog opens over `dialogParent`.
    PortMenu(QMenu& menu, QWidget& dialogParent);

    void setPortItem(int port, bool enabled, bool checked);
    void setPortItemTip(int port, const QString& text);
    // The system's ports below COM1..COM8, replacing those shown before.
    void setSystemPorts(const QList<SystemPortItem>& items);

    QMenu* menu() const { return &menu_; }
    QAction* portAction(int port) const { return portActions_.at(static_cast<std::size_t>(port - 1)); }
    QList<QAction*> systemPortActions() const { return systemPortActions_; }
    QAction* otherPortAction() const { return otherPortAction_; }
    QAction* rescanAction() const { return rescanAction_; }
    // The Other Port dialog while it is open.
    OtherPortDialog* otherPortDialog() const { return otherPortDialog_; }

signals:
    void portChosen(int port);
    // A system port from the menu, or a path typed in Other Port….
    void systemPortChosen(const QString& path);
    void otherPortChosen(const QString& path);
    void rescanRequested();

private:
    void showOtherPortDialog();

    QMenu& menu_;
    QWidget& dialogParent_;
    std::array<QAction*, kPortItems> portActions_{};
    QAction* systemPortsEnd_ = nullptr;
    QList<QAction*> systemPortActions_;
    QStringList systemPortPaths_;
    QAction* otherPortAction_ = nullptr;
    QAction* rescanAction_ = nullptr;
    QPointer<OtherPortDialog> otherPortDialog_;
};
