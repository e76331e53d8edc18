#pragma once
// A board view that keeps what the session told it, for tests of the
// session's logic without the main window: the Port menu's items and their
// tips, the system's ports, the link's status, the readouts' staleness and
// the settings' texts.

#include "link/PortMap.h"
#include "ui/BoardView.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <set>

class FakeBoardView final : public BoardView {
public:
    struct PortItem {
        bool enabled = false;
        bool checked = false;
        QString tip;
    };

    const PortItem& port(int k) const { return ports_.at(static_cast<std::size_t>(k - 1)); }
    QStringList systemPortLabels() const
    {
        QStringList out;
        for (const SystemPortItem& item : systemPorts)
            out.append(item.label);
        return out;
    }

    void setPortItem(int k, bool enabled, bool checked) override
    {
        PortItem& item = ports_.at(static_cast<std::size_t>(k - 1));
        item.enabled = enabled;
        item.checked = checked;
    }
    void setPortItemTip(int k, const QString& text) override { ports_.at(static_cast<std::size_t>(k - 1)).tip = text; }
    void setSystemPorts(const QList<SystemPortItem>& items) override { systemPorts = items; }
    void showLinkStatus(const QString& text) override
    {
        linkStatus = text;
        linkStatuses.append(text);
    }
    void showReadoutsStale(bool stale) override { allStale = stale; }
    void showReadoutStale(Readout readout, bool stale) override
    {
        if (stale)
            staleReadouts.insert(readout);
        else
            staleReadouts.erase(readout);
    }
    void setSpeedText(const QString& text) override { speedText = text; }
    void setFlowText(const QString& text) override { flowText = text; }
    void showN2oItem(const QString& item) override { n2oItem = item; }
    void showO2Item(const QString& item) override { o2Item = item; }

    QList<SystemPortItem> systemPorts;
    QString linkStatus; // in full, as the session said it
    QStringList linkStatuses; // every one, in order
    bool allStale = false;
    std::set<Readout> staleReadouts;
    QString speedText;
    QString flowText;
    QString n2oItem;
    QString o2Item;

private:
    std::array<PortItem, kPortCount> ports_{};
};
