#pragma once

#include "core/permissions/PermissionsHelper.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

namespace kelvo {

class BorderedButton;
class SymbolLabel;
class ThemedLabel;

// Full Disk Access at a glance: nothing until the first probe, a confirmation when granted
// (if asked for), otherwise the caller's headline with the way to grant it and a button that
// opens the privacy pane. Probes once on appearing, and after every activation of the app
// again at 0, 0.5 and 1.5 seconds until access is granted.
class DiskPermissionAction : public QWidget
{
    Q_OBJECT
public:
    using DiskAccess = PermissionsHelper::DiskAccess;
    using Probe = std::function<DiskAccess()>;

    DiskPermissionAction(const QString &context, bool showGranted, QWidget *parent = nullptr);

    // Seams for tests: the probe (the home folder's protected items by default), the delays
    // between probes after an activation, and what the button opens (false when nothing
    // opened, which the view then says).
    void setProbe(Probe probe) { m_probe = std::move(probe); }
    void setDelays(QList<int> delaysMs) { m_delaysMs = std::move(delaysMs); }
    void setOpenPrivacy(std::function<bool(const QString &)> open) { m_open = std::move(open); }

    std::optional<DiskAccess> access() const { return m_access; }
    int refresh() const { return m_refresh; }
    int probesStarted() const { return m_probesStarted; }

    SymbolLabel *grantedLabel() const { return m_granted; }
    QWidget *missingRow() const { return m_row; }
    ThemedLabel *contextLabel() const { return m_context; }
    BorderedButton *button() const { return m_button; }

protected:
    void showEvent(QShowEvent *) override;
    void hideEvent(QHideEvent *) override;

private:
    void restart();
    void step(quint64 generation, int index);
    void probe(quint64 generation, int index);
    void apply();

    QString m_contextText;
    bool m_showGranted;
    std::optional<DiskAccess> m_access;
    int m_refresh = 0;
    int m_probesStarted = 0;
    quint64 m_generation = 0;
    Probe m_probe;
    QList<int> m_delaysMs{0, 500, 1500};
    std::function<bool(const QString &)> m_open;

    SymbolLabel *m_granted;
    QWidget *m_row;
    ThemedLabel *m_context;
    BorderedButton *m_button;
};

} // namespace kelvo
