#pragma once
// What a board session shows: the Port menu's items, the link's state, the
// readouts' freshness and the board's settings. The main window is one such
// view; running without a window, the session shows nothing. No widgets
// here, so a session needs no display.

#include "protocol/Readout.h"

#include <QList>
#include <QString>

// One of the system's serial ports in the Port menu.
struct SystemPortItem {
    QString label; // "ttyUSB0 — FT232R USB UART"
    QString path; // what choosing it opens
    QString tip;
    bool checked = false;
};

class BoardView {
public:
    virtual ~BoardView() = default;

    virtual void setPortItem(int port, bool enabled, bool checked) = 0;
    // What a COM item has to say (its device, why it is greyed).
    virtual void setPortItemTip(int port, const QString& text) = 0;
    // The system's ports below COM1..COM8, replacing those shown before.
    virtual void setSystemPorts(const QList<SystemPortItem>& items) = 0;
    virtual void showLinkStatus(const QString& text) = 0;
    // Every readout greyed (stale) or live; the values stay.
    virtual void showReadoutsStale(bool stale) = 0;
    // One readout greyed because it alone has stopped coming, or not.
    virtual void showReadoutStale(Readout readout, bool stale) = 0;

    // The board's settings as the session holds them (see BoardSettings).
    virtual void setSpeedText(const QString& text) = 0;
    virtual void setFlowText(const QString& text) = 0;
    // An item as chosen in the N2O or O2 list, without it counting as the
    // operator's choice.
    virtual void showN2oItem(const QString& item) = 0;
    virtual void showO2Item(const QString& item) = 0;
};

// A view that shows nothing: the session run without a window.
class NoView final : public BoardView {
public:
    void setPortItem(int, bool, bool) override { }
    void setPortItemTip(int, const QString&) override { }
    void setSystemPorts(const QList<SystemPortItem>&) override { }
    void showLinkStatus(const QString&) override { }
    void showReadoutsStale(bool) override { }
    void showReadoutStale(Readout, bool) override { }
    void setSpeedText(const QString&) override { }
    void setFlowText(const QString&) override { }
    void showN2oItem(const QString&) override { }
    void showO2Item(const QString&) override { }
};
