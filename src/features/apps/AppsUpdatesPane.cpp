/*
 * Builds the updates pane once, then redraws it from the shared checker's state. The constructor
 * ties the buttons and list signals to AppsView or to the checker, so a click changes nothing here
 * directly; the new picture arrives when AppsView calls refresh(). That method reads the checker
 * and the view afresh, fills the header, banner and result box, and hands the list a context and
 * the entries that the static entries() makes. The pane keeps only a reference to the view, which
 * must outlive it.
 */
#include "features/apps/AppsUpdatesPane.h"

#include "core/services/UpdateChecker.h"
#include "design/ActivitySpinner.h"
#include "design/BorderedButton.h"
#include "design/KelvoFrostPanelBackground.h"
#include "design/LinearProgressBar.h"
#include "design/PrimaryKelvoButton.h"
#include "design/ScreenScroll.h"
#include "design/TextStyle.h"
#include "design/ThemedLabel.h"
#include "features/apps/AppsControls.h"

#include <QBoxLayout>
#include <QScrollArea>

namespace kelvo {

using Entry = AppsUpdatesList::Entry;

namespace {

// Word wrap lets the card's sentences grow in height and not in width, so they stay within its 540
// limit.
ThemedLabel *wrapped(const QString &text, const QFont &font, const QString &name)
{
    auto *label = new ThemedLabel(text, font);
    label->setObjectName(name);
    label->setWordWrap(true);
    return label;
}

} // namespace

// The widgets start without a parent and get one when a layout or scroll area takes them in the
// body. Of the view's state only the model is read here, because AppsView builds this pane inside
// its own constructor, before its setup is done.
AppsUpdatesPane::AppsUpdatesPane(AppsView &view, QWidget *parent)
    : QWidget(parent), m_view(view), m_spinner(new ActivitySpinner),
      m_title(new ThemedLabel(QString(), TextStyle::headline())),
      m_appStore(new BorderedButton(QStringLiteral("App Store updates"))),
      m_check(new PrimaryKelvoButton(QStringLiteral("Check again"),
                                     QStringLiteral("arrow.clockwise"), true, {})),
      m_updateAll(new PrimaryKelvoButton(QString(), QStringLiteral("arrow.down.circle"), true, {})),
      m_banner(new QWidget),
      m_bannerResult(new ThemedLabel(QString(), TextStyle::callout(QFont::Bold))),
      m_bannerBar(new LinearProgressBar),
      m_bannerPhase(new ThemedLabel(QString(), TextStyle::caption())),
      m_bannerPercent(new AppsPercentText(TextStyle::body())), m_resultBox(new QScrollArea),
      m_resultText(new ThemedLabel(QString(), TextStyle::body())), m_list(new AppsUpdatesList)
{
    setObjectName(QStringLiteral("apps-updates-pane"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    // Header.
    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    m_spinner->setObjectName(QStringLiteral("apps-updates-spinner"));
    m_title->setObjectName(QStringLiteral("apps-updates-title"));
    // With its width hint ignored, a long checker message can't widen the pane; the label gets
    // what the buttons leave, through its stretch of 1.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_appStore->setObjectName(QStringLiteral("apps-updates-app-store"));
    m_check->setObjectName(QStringLiteral("apps-updates-check"));
    m_updateAll->setObjectName(QStringLiteral("apps-updates-all"));
    header->addWidget(m_spinner);
    header->addWidget(m_title, 1);
    header->addWidget(m_appStore);
    header->addWidget(m_check);
    header->addWidget(m_updateAll);
    layout->addLayout(header);
    connect(m_appStore, &QAbstractButton::clicked, this, &AppsView::openAppStoreUpdates);
    m_check->setAction([this] { m_view.refresh(); });
    // The eligible list is read at the click, so it holds what the checker has then, not what it
    // had at the last redraw.
    m_updateAll->setAction([this] { m_view.update(m_view.model()->updates().eligible()); });

    m_homebrew = buildHomebrewCard();
    layout->addWidget(m_homebrew);

    // Activity: the install banner, or the last result.
    m_banner->setObjectName(QStringLiteral("apps-updates-banner"));
    auto *banner = new QHBoxLayout(m_banner);
    banner->setContentsMargins(12, 12, 12, 12);
    banner->setSpacing(12);
    m_bannerResult->setObjectName(QStringLiteral("apps-updates-banner-result"));
    m_bannerPhase->setObjectName(QStringLiteral("apps-updates-banner-phase"));
    m_bannerPercent->setObjectName(QStringLiteral("apps-updates-banner-percent"));
    banner->addWidget(m_bannerResult);
    banner->addWidget(m_bannerBar, 1);
    banner->addWidget(m_bannerPhase);
    banner->addWidget(m_bannerPercent);
    layout->addWidget(m_banner);
    kelvoFrostPanel(m_banner);

    m_resultBox->setObjectName(QStringLiteral("apps-updates-result"));
    m_resultBox->setFrameShape(QFrame::NoFrame);
    // Fitting the text to the box and dropping the sideways bar makes a long result wrap and
    // scroll downwards only.
    m_resultBox->setWidgetResizable(true);
    m_resultBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_resultBox->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_resultBox->viewport()->setAutoFillBackground(false);
    useSlimScrollBar(m_resultBox);
    m_resultText->setObjectName(QStringLiteral("apps-updates-result-text"));
    m_resultText->setWordWrap(true);
    m_resultText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_resultText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_resultBox->setWidget(m_resultText);
    // QScrollArea::setWidget turns the widget's background fill on, so this must come after it or
    // the box would not stay transparent.
    m_resultText->setAutoFillBackground(false);
    layout->addWidget(m_resultBox);

    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("apps-updates-panel"));
    auto *inner = new QVBoxLayout(panel);
    inner->setContentsMargins(10, 10, 10, 10);
    inner->addWidget(m_list);
    layout->addWidget(panel, 1);
    kelvoFrostPanel(panel);

    UpdateChecker &updates = m_view.model()->updates();
    // Ignoring goes straight to the checker, held by reference, which must outlive this
    // connection. An update goes through the view instead, which asks first and does nothing while
    // the checker is busy.
    connect(m_list, &AppsUpdatesList::ignoreRequested, this,
            [&updates](const AppUpdateItem &item) { updates.ignore(item); });
    connect(m_list, &AppsUpdatesList::updateRequested, this,
            [this](const AppUpdateItem &item) { m_view.update({item}); });
    connect(m_list, &AppsUpdatesList::openRequested, this, &AppsView::openApp);
    // The view keeps the hovered key and gives it back through setHover() in the next refresh().
    connect(m_list, &AppsUpdatesList::hoverChanged, this,
            [this](const std::optional<QString> &id) { m_view.setHovered(id); });
}

// Returns the holder, not the card, so hiding it in refresh() removes the 24 points above the card
// as well.
QWidget *AppsUpdatesPane::buildHomebrewCard()
{
    // At most 540 wide, centred, 24 more above.
    auto *holder = new QWidget;
    holder->setObjectName(QStringLiteral("apps-homebrew"));
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 24, 0, 0);
    row->addStretch(1);
    auto *card = new QWidget;
    card->setObjectName(QStringLiteral("apps-homebrew-card"));
    card->setMaximumWidth(540);
    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *stack = new QVBoxLayout(card);
    stack->setContentsMargins(24, 24, 24, 24);
    stack->setSpacing(12);
    stack->addWidget(new SymbolLabel(QStringLiteral("shippingbox"),
                                     QStringLiteral("Set up Homebrew"),
                                     TextStyle::title2(QFont::Bold)),
                     0, Qt::AlignLeft);
    stack->addWidget(wrapped(QStringLiteral("Optional for package updates. You can download app "
                                            "updates below without Homebrew."),
                             TextStyle::body(), QStringLiteral("apps-homebrew-text")));
    stack->addWidget(wrapped(QStringLiteral("On Intel Macs, follow Homebrew’s instructions and "
                                            "return here after installation."),
                             TextStyle::body(), QStringLiteral("apps-homebrew-intel")));
    auto *guide = new PrimaryKelvoButton(QStringLiteral("Open installation guide"),
                                         QStringLiteral("arrow.up.right"), true,
                                         &AppsView::openHomebrewGuide);
    guide->setObjectName(QStringLiteral("apps-homebrew-guide"));
    stack->addWidget(guide, 0, Qt::AlignLeft);
    // The stretch of 100 against 1 on each side gives the card nearly all the width until it
    // reaches 540; the rest is then split evenly. A holder 1000 wide leaves about 230 on each
    // side.
    row->addWidget(card, 100);
    row->addStretch(1);
    kelvoFrostPanel(card);
    return holder;
}

// Works on its arguments alone, and the order it appends in is the order of the rows. Two shown
// updates and five installed apps outside ignored mode give 2 + 1 title + 5 = 8 entries.
QList<Entry> AppsUpdatesPane::entries(const QList<AppUpdateItem> &shown,
                                      const QList<AppUpdateItem> &all,
                                      const QList<InstalledUpdates::App> &installed, bool checking,
                                      bool showIgnored)
{
    QList<Entry> list;
    for (const AppUpdateItem &item : shown) {
        Entry entry;
        entry.kind = Entry::Kind::Update;
        entry.update = item;
        list << entry;
    }
    // The text tells an empty check from an empty filter: with updates present but hidden by the
    // query or the ignore mode, it says that none match.
    if (!checking && shown.isEmpty()) {
        Entry entry;
        entry.kind = Entry::Kind::Empty;
        entry.text = all.isEmpty() ? QStringLiteral("No updates found by the available sources.")
                                   : QStringLiteral("No matching updates.");
        list << entry;
    }
    if (!showIgnored && !installed.isEmpty()) {
        Entry title;
        title.kind = Entry::Kind::Title;
        title.text = QStringLiteral("Installed apps");
        title.count = int(installed.size());
        list << title;
        for (const InstalledUpdates::App &app : installed) {
            Entry entry;
            entry.kind = Entry::Kind::Installed;
            entry.app = app;
            list << entry;
        }
    }
    return list;
}

// Runs on every redraw of the view while this pane is up, hover changes included, so it sets the
// whole state again and keeps nothing between calls.
void AppsUpdatesPane::refresh()
{
    const UpdateChecker &updates = m_view.model()->updates();
    const bool busy = updates.busy();
    const bool ignoredMode = m_view.showIgnored();
    const QList<AppUpdateItem> shown = m_view.filteredUpdates();

    m_spinner->setVisible(busy);
    m_title->setText(AppsView::updatesTitle(updates.message(), shown.size(), ignoredMode));
    m_check->setEnabled(!busy);
    const QList<AppUpdateItem> eligible = updates.eligible();
    m_updateAll->setVisible(!eligible.isEmpty() && !ignoredMode);
    m_updateAll->setText(QStringLiteral("Update All (%1)").arg(eligible.size()));
    m_updateAll->setAccessibleName(m_updateAll->text());
    // The count changes the text's width, so the header layout is told to measure the button
    // again.
    m_updateAll->updateGeometry();
    m_updateAll->setEnabled(!busy);

    m_homebrew->setVisible(updates.missing());

    const bool installing = updates.activeID().has_value();
    // The banner and the result box never show together: a running install wins, and its result
    // text moves into the banner.
    m_banner->setVisible(installing);
    m_resultBox->setVisible(!installing && !updates.result().isEmpty());
    if (installing) {
        // Without a fraction the bar gets 0 and then sweeps, and the percent is hidden; with 0.4
        // it stands at 0.4 with the percent beside it.
        m_bannerResult->setText(updates.result());
        // A value ends the sweep, so the sweep is set after it.
        m_bannerBar->setValue(updates.fraction().value_or(0));
        m_bannerBar->setIndeterminate(!updates.fraction());
        m_bannerPhase->setText(updates.phase());
        m_bannerPercent->setVisible(updates.fraction().has_value());
        // The member is a plain QWidget pointer; the cast holds because the constructor makes it
        // an AppsPercentText.
        static_cast<AppsPercentText *>(m_bannerPercent)
            ->setText(updates.fraction() ? AppsView::percentText(*updates.fraction()) : QString());
    } else if (!updates.result().isEmpty()) {
        // An unchanged text is left alone, since redraws are frequent and the user may be
        // selecting it.
        if (m_resultText->text() != updates.result()) {
            m_resultText->setText(updates.result());
        }
        m_resultBox->setFixedHeight(AppsView::resultBoxHeight(updates.result()));
    }

    AppsUpdatesList::Context context;
    context.showIgnored = ignoredMode;
    context.busy = busy;
    context.activeID = updates.activeID();
    context.phase = updates.phase();
    context.fraction = updates.fraction();
    m_list->setContext(context);
    // Installed apps are checked against the full update list, not the shown one, so an app whose
    // update is ignored or filtered out isn't listed as having none.
    m_list->setEntries(
        entries(shown, updates.updates(),
                AppsView::installedRows(updates.installed(), updates.updates(), m_view.query()),
                updates.isChecking(), ignoredMode));
    // The hover goes in last, once the rows it may name are in place.
    m_list->setHover(m_view.hovered());
}

} // namespace kelvo
