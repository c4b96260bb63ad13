#pragma once

#include "core/services/InstallerScanner.h"
#include "design/KelvoGlassCard.h"

#include <functional>

class QVBoxLayout;

namespace kelvo {

class SweepLinkButton;

// The stale-installer card of the Sweep screen: the first installers in Downloads and on the
// Desktop, each with Reveal and, after a confirmation, Trash.
class StaleInstallersCard : public KelvoGlassCard
{
    Q_OBJECT
public:
    static constexpr int kMaxRows = 8;

    struct Actions
    {
        // Answers the "Move installer to Trash?" alert; true only for "Continue".
        std::function<bool(const StaleInstaller &)> confirmTrash;
        // The screen's status line.
        std::function<void(const QString &)> setStatus;
        // Shows the installer in a file manager; reports false when nothing could show it.
        std::function<void(const QString &path, std::function<void(bool)> shown)> reveal;
    };

    explicit StaleInstallersCard(Actions actions, QWidget *parent = nullptr);

    // Lists the installers again; rows change only when the list did. True when any is listed.
    bool reload();
    const QList<StaleInstaller> &installers() const { return m_installers; }
    // The listed rows (at most kMaxRows).
    int rowCount() const;
    SweepLinkButton *revealButton(int row) const;
    SweepLinkButton *trashButton(int row) const;
    QString rowName(int row) const;

    void reveal(const StaleInstaller &installer);
    void trash(const StaleInstaller &installer);

private:
    void rebuildRows();

    Actions m_actions;
    QList<StaleInstaller> m_installers;
    QVBoxLayout *m_rows;
};

} // namespace kelvo
