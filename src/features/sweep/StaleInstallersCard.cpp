/*
 * Shows a capped list of installer files as rows, each with a Reveal and a Trash link. reload()
 * takes a fresh scan, compares it with m_installers and has rebuildRows() recreate the rows; a
 * click in a row comes back through reveal() or trash(), which reach the rest of the screen
 * through the Actions callbacks. A trash attempt ends in another reload(), so the rows follow the
 * disk. The constructor scans nothing, so the card has no rows until reload() is first called.
 */
#include "features/sweep/StaleInstallersCard.h"

#include "design/Fonts.h"
#include "design/TextStyle.h"
#include "design/ThemedLabel.h"
#include "features/sweep/SweepControls.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace kelvo {

StaleInstallersCard::StaleInstallersCard(Actions actions, QWidget *parent)
    : KelvoGlassCard(12, parent), m_actions(std::move(actions)), m_rows(new QVBoxLayout)
{
    setObjectName(QStringLiteral("sweep-installers-card"));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *title = new ThemedLabel(QStringLiteral("Installers"), TextStyle::headline());
    auto *caption = new ThemedLabel(QStringLiteral("Stale DMG/PKG on Desktop & Downloads."),
                                    TextStyle::caption(), &ThemedLabel::secondaryInk);
    column->addWidget(title);
    column->addWidget(caption);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(8);
    column->addLayout(m_rows);
    setContent(content);
}

// The lists are compared entry by entry, so the same files in a different order also cause a
// rebuild. The result describes the current list, whether or not it changed.
bool StaleInstallersCard::reload()
{
    QList<StaleInstaller> found = InstallerScanner::findStaleInstallers();
    if (found != m_installers) {
        m_installers = std::move(found);
        rebuildRows();
    }
    return !m_installers.isEmpty();
}

void StaleInstallersCard::rebuildRows()
{
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        if (QWidget *row = item->widget()) {
            // A rebuild can start from a click on this row's own Trash button, so the row has to
            // survive until that handler returns. takeAt() has already removed it from the layout,
            // so rowCount() and the row lookups no longer see it.
            row->deleteLater();
        }
        delete item;
    }
    // With 11 installers found, 8 get a row while installers() still returns all 11.
    const qsizetype shown = std::min<qsizetype>(m_installers.size(), kMaxRows);
    for (qsizetype i = 0; i < shown; ++i) {
        // The click handlers capture this copy, so they stay valid when reload() replaces
        // m_installers.
        const StaleInstaller installer = m_installers.at(i);
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("installer-row"));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(10);
        auto *name = new ElidedLabel(installer.fileName(), Fonts::system(12));
        name->setObjectName(QStringLiteral("installer-name"));
        auto *reveal = new SweepLinkButton(QStringLiteral("Reveal"), TextStyle::caption());
        reveal->setObjectName(QStringLiteral("installer-reveal"));
        auto *trash = new SweepLinkButton(QStringLiteral("Trash"), TextStyle::caption());
        trash->setObjectName(QStringLiteral("installer-trash"));
        line->addWidget(name, 1);
        line->addWidget(reveal);
        line->addWidget(trash);
        connect(reveal, &QAbstractButton::clicked, this,
                [this, installer] { this->reveal(installer); });
        connect(trash, &QAbstractButton::clicked, this,
                [this, installer] { this->trash(installer); });
        m_rows->addWidget(row);
    }
    updateGeometry();
}

int StaleInstallersCard::rowCount() const
{
    return m_rows->count();
}

// An index below zero or past the last row gives null, which the lookups below pass on as a null
// button or an empty name.
static QWidget *rowAt(QVBoxLayout *rows, int row)
{
    QLayoutItem *item = row >= 0 && row < rows->count() ? rows->itemAt(row) : nullptr;
    return item ? item->widget() : nullptr;
}

SweepLinkButton *StaleInstallersCard::revealButton(int row) const
{
    QWidget *widget = rowAt(m_rows, row);
    return widget ? widget->findChild<SweepLinkButton *>(QStringLiteral("installer-reveal"))
                  : nullptr;
}

SweepLinkButton *StaleInstallersCard::trashButton(int row) const
{
    QWidget *widget = rowAt(m_rows, row);
    return widget ? widget->findChild<SweepLinkButton *>(QStringLiteral("installer-trash"))
                  : nullptr;
}

QString StaleInstallersCard::rowName(int row) const
{
    QWidget *widget = rowAt(m_rows, row);
    auto *name =
        widget ? widget->findChild<ElidedLabel *>(QStringLiteral("installer-name")) : nullptr;
    return name ? name->text() : QString();
}

void StaleInstallersCard::reveal(const StaleInstaller &installer)
{
    if (!m_actions.reveal) {
        return;
    }
    // The answer may arrive after the card has been destroyed; the QPointer is null by then and
    // the answer is dropped. Only a failure is reported.
    QPointer<StaleInstallersCard> self(this);
    m_actions.reveal(installer.path, [self](bool shown) {
        if (self && !shown && self->m_actions.setStatus) {
            self->m_actions.setStatus(QStringLiteral("Could not reveal installer."));
        }
    });
}

void StaleInstallersCard::trash(const StaleInstaller &installer)
{
    // A missing confirmTrash counts as a refusal, so no file is moved without a yes.
    if (!m_actions.confirmTrash || !m_actions.confirmTrash(installer)) {
        return;
    }
    // The identity taken when the row was listed: a file put in its place since stays.
    const bool moved = InstallerScanner::moveToTrash(installer);
    if (m_actions.setStatus) {
        m_actions.setStatus(moved ? QStringLiteral("Installer moved to Trash.")
                                  : QStringLiteral("Could not move installer."));
    }
    // Runs after a failed move as well, since the file may have vanished or changed since it was
    // listed.
    reload();
}

} // namespace kelvo
