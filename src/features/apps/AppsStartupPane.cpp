/*
 * Turns the screen's startup state into a header and one flat list of rows, and passes clicks back
 * to the screen. refresh() reads the view model, sets the header, has AppsView::startupSections()
 * split the items and flattens the result with entries() for the list to paint. The pane keeps no
 * copy of that state, so a change shows up when refresh() next runs. The screen is held by
 * reference and has to outlive the pane.
 */
#include "features/apps/AppsStartupPane.h"

#include "core/models/TextLines.h"
#include "design/ActivitySpinner.h"
#include "design/BorderedButton.h"
#include "design/KelvoFrostPanelBackground.h"
#include "design/TextStyle.h"
#include "design/ThemedLabel.h"
#include "features/apps/AppsView.h"

#include <QBoxLayout>

namespace kelvo {

using Entry = AppsStartupList::Entry;

AppsStartupPane::AppsStartupPane(AppsView &view, QWidget *parent)
    : QWidget(parent), m_view(view), m_spinner(new ActivitySpinner),
      m_status(new ThemedLabel(QString(), TextStyle::callout())),
      m_add(new BorderedButton(QStringLiteral("Add app…"))),
      m_scan(new BorderedButton(QStringLiteral("Full scan…"))),
      m_settings(new BorderedButton(QStringLiteral("Login Items Settings"))),
      m_list(new AppsStartupList)
{
    setObjectName(QStringLiteral("apps-startup-pane"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    m_spinner->setObjectName(QStringLiteral("apps-startup-spinner"));
    m_status->setObjectName(QStringLiteral("apps-startup-status"));
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // With its width hint ignored, a long status cannot raise the header's minimum width; the
    // stretch factor below gives it the room the buttons leave.
    m_status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_add->setObjectName(QStringLiteral("apps-startup-add"));
    m_scan->setObjectName(QStringLiteral("apps-startup-scan"));
    m_settings->setObjectName(QStringLiteral("apps-startup-settings"));
    header->addWidget(m_spinner);
    header->addWidget(m_status, 1);
    header->addWidget(m_add);
    header->addWidget(m_scan);
    header->addWidget(m_settings);
    layout->addLayout(header);
    connect(m_add, &QAbstractButton::clicked, this, [this] { m_view.addLoginApp(); });
    connect(m_scan, &QAbstractButton::clicked, this, [this] { m_view.fullScan(); });
    connect(m_settings, &QAbstractButton::clicked, this, &AppsView::openLoginItemsSettings);

    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("apps-startup-panel"));
    auto *inner = new QVBoxLayout(panel);
    inner->setContentsMargins(10, 10, 10, 10);
    inner->addWidget(m_list);
    layout->addWidget(panel, 1);
    kelvoFrostPanel(panel);

    connect(m_list, &AppsStartupList::switchToggled, this,
            [this](bool on, const std::optional<StartupItem> &item) {
                m_view.changeStartup(on, item);
            });
    connect(m_list, &AppsStartupList::revealRequested, this, &AppsView::reveal);
    connect(m_list, &AppsStartupList::openAppRequested, this, &AppsView::openApp);
    connect(m_list, &AppsStartupList::settingsRequested, this, &AppsView::openLoginItemsSettings);
    // The hovered key is kept by the screen, and refresh() hands it back to the list.
    connect(m_list, &AppsStartupList::hoverChanged, this,
            [this](const std::optional<QString> &id) { m_view.setHovered(id); });
}

// With the own row, two login items, one background item and no helpers the result is Title (3),
// OwnRow, Item, Item, Divider, Title (1), Item. The first two titles appear even when their
// sections are empty; the helpers' title does not.
QList<Entry> AppsStartupPane::entries(const AppsView::StartupSections &sections, bool busy)
{
    QList<Entry> list;
    const auto title = [&](const QString &text, qsizetype count) {
        Entry entry;
        entry.kind = Entry::Kind::Title;
        entry.text = text;
        entry.count = int(count);
        list << entry;
    };
    const auto rows = [&](const QList<StartupItem> &items) {
        for (const StartupItem &item : items) {
            Entry entry;
            entry.kind = Entry::Kind::Item;
            entry.item = item;
            list << entry;
        }
    };
    const auto plain = [&](Entry::Kind kind) {
        Entry entry;
        entry.kind = kind;
        list << entry;
    };
    // The own row is not among sections.login, so it is added to the count separately.
    title(QStringLiteral("Login items"), sections.login.size() + (sections.ownRow ? 1 : 0));
    if (sections.ownRow) {
        plain(Entry::Kind::OwnRow);
    }
    rows(sections.login);
    plain(Entry::Kind::Divider);
    title(QStringLiteral("Allow in the background"), sections.background.size());
    rows(sections.background);
    if (!sections.helpers.isEmpty()) {
        plain(Entry::Kind::Divider);
        title(QStringLiteral("Bundled helpers"), sections.helpers.size());
        plain(Entry::Kind::Caption);
        rows(sections.helpers);
    }
    const bool nothing = sections.login.isEmpty() && sections.background.isEmpty() &&
                         sections.helpers.isEmpty() && !sections.ownRow;
    // With nothing found the list is Title (0), Divider, Title (0), Empty. While busy the last
    // entry is left out, since items may still arrive.
    if (nothing && !busy) {
        plain(Entry::Kind::Empty);
    }
    return list;
}

void AppsStartupPane::refresh()
{
    const AppsViewModel &vm = *m_view.model();
    const bool busy = vm.startupBusy();
    m_spinner->setVisible(busy);
    m_status->setText(vm.startupStatus().isEmpty()
                          ? QStringLiteral("Changes apply at the next login.")
                          : TextLines::singleLine(vm.startupStatus()));
    m_add->setEnabled(!busy);
    m_scan->setEnabled(!busy);
    const AppsView::StartupSections sections = AppsView::startupSections(
        vm.startupItems(), m_view.query(), m_view.startupFilter(), vm.kelvoLogin());
    // The context gets the unfiltered items and the entries just the rows that search and filter
    // leave. It is set first, so the new rows are shown against the busy flag and login state of
    // the same refresh.
    m_list->setContext(vm.startupItems(), busy, vm.kelvoLogin());
    m_list->setEntries(entries(sections, busy));
    m_list->setHover(m_view.hovered());
}

} // namespace kelvo
