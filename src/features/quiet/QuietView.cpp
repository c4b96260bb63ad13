/*
 * Builds one scrolling column of cards over a shared controller and keeps no copy of the choices.
 * A click is passed to the controller or the app state, and the controller's changed signal leads
 * back to refresh(), which writes the whole state into the widgets. What the view itself tracks is
 * the hovered card and the open sheets. The constructor has to build the cards before it calls
 * refresh(), which uses the widget pointers unchecked. Apply and Restore are queued, and the
 * controller's questions come back through ask().
 */
#include "features/quiet/QuietView.h"

#include "core/services/QuietAICatalog.h"
#include "core/services/QuietEngine.h"
#include "design/BorderedButton.h"
#include "design/Fonts.h"
#include "design/KelvoFrostPanelBackground.h"
#include "design/KelvoGlassCard.h"
#include "design/PrimaryKelvoButton.h"
#include "design/TextStyle.h"
#include "design/ThemedLabel.h"
#include "design/WarningAlert.h"
#include "features/quiet/QuietCategoryCard.h"
#include "features/quiet/QuietEngineSetupSheet.h"
#include "features/quiet/QuietMaintenanceSheet.h"
#include "features/quiet/QuietOptionsSheet.h"
#include "features/quiet/QuietPresetChip.h"
#include "features/quiet/QuietSectionHeader.h"
#include "features/quiet/QuietSelectionRing.h"
#include "features/quiet/QuietShortcutCard.h"
#include "features/sweep/SweepControls.h"
#include "platform/Accessibility.h"
#include "platform/AppActivation.h"
#include "state/AppState.h"

#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kelvo {
namespace {

QVBoxLayout *stackIn(QWidget *owner, int spacing)
{
    auto *layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

} // namespace

// The constructor's default argument. A caller that passes its own Services may leave either
// function empty, so the places that call them check first.
QuietView::Services QuietView::sharedServices()
{
    Services services;
    services.maintenanceReview = &QuietMaintenanceSheet::review;
    services.showMainWindow = [] { AppActivation::shared().showMainWindow(); };
    return services;
}

// The scroll area and the column start without a parent: addWidget() and setWidget() below give
// them one, and from then on they are deleted with the view.
QuietView::QuietView(QuietController &controller, AppState &state, QWidget *parent,
                     Services services)
    : QWidget(parent), m_controller(controller), m_state(state), m_services(std::move(services)),
      m_scroll(new QScrollArea), m_column(new QWidget)
{
    setObjectName(QStringLiteral("quiet-view"));

    // The controller outlives every screen; it asks only while this one is there to answer.
    QPointer<QuietView> self(this);
    m_controller.setConfirm(
        [self](const QuietController::Question &question) { return self && self->ask(question); });

    auto *root = stackIn(this, 0);
    m_scroll->setObjectName(QStringLiteral("quiet-scroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    useSlimScrollBar(m_scroll);
    root->addWidget(m_scroll);

    m_column->setObjectName(QStringLiteral("quiet-column"));
    // addSection() fetches this layout again from m_column and casts it to QVBoxLayout, so its
    // type must stay and it must exist before the first section is added.
    auto *stack = new QVBoxLayout(m_column);
    stack->setContentsMargins(5, 5, 5, 5);
    stack->setSpacing(16);
    stack->addWidget(buildHeader());
    stack->addWidget(buildMainCard());
    stack->addWidget(buildProfileCard());
    addSection(QStringLiteral("Restrictions"),
               QStringLiteral("Optional profile · Review in System Settings · Support varies by "
                              "macOS and device management"),
               true);
    addSection(QStringLiteral("Mac preferences"),
               QStringLiteral("Saved before applying · Sign out to refresh affected apps"), false);
    stack->addWidget(buildShortcuts());
    stack->addWidget(buildClosingNote());
    stack->addStretch(1);
    m_scroll->setWidget(m_column);
    // The scroll area paints its page by default; the column sits on the backdrop as it is.
    m_column->setAutoFillBackground(false);

    connect(&m_controller, &QuietController::changed, this, &QuietView::refresh);
    // A switch of the reduced motion setting has to reach a card that is lifted at that moment, so
    // the hover state is applied again.
    connect(&Accessibility::shared(), &Accessibility::changed, this, &QuietView::applyHover);
    // Lets an open set-up card give way once the engine appears; presentMaintenance() returns at
    // once when no preview was asked for.
    connect(&m_state, &AppState::engineChanged, this, &QuietView::presentMaintenance);
    refresh();
}

bool QuietView::reduced() const
{
    return Accessibility::shared().reduceMotion();
}

QWidget *QuietView::buildHeader()
{
    auto *header = new QWidget;
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    auto *title = new ThemedLabel(QStringLiteral("Optimize"), Fonts::system(30, QFont::Bold));
    title->setObjectName(QStringLiteral("quiet-title"));
    row->addWidget(title, 0, Qt::AlignVCenter);
    row->addStretch(1);
    m_maintenanceButton = new BorderedButton(
        QStringLiteral("Maintenance preview"), QStringLiteral("waveform.path.ecg"),
        BorderedButton::Style::Bordered, BorderedButton::ControlSize::Large);
    m_maintenanceButton->setObjectName(QStringLiteral("quiet-maintenance"));
    connect(m_maintenanceButton, &QAbstractButton::clicked, this, &QuietView::openMaintenance);
    row->addWidget(m_maintenanceButton, 0, Qt::AlignVCenter);
    return header;
}

QWidget *QuietView::buildMainCard()
{
    auto *card = new KelvoGlassCard(20);
    card->setObjectName(QStringLiteral("quiet-main-card"));
    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(22);

    m_ring = new QuietSelectionRing;
    m_ring->setObjectName(QStringLiteral("quiet-ring"));
    row->addWidget(m_ring, 0, Qt::AlignVCenter);

    auto *presets = new QWidget;
    auto *presetColumn = stackIn(presets, 9);
    presetColumn->addWidget(
        new ThemedLabel(QStringLiteral("Start with a preset"), TextStyle::headline()));
    auto *chips = new QHBoxLayout;
    chips->setSpacing(8);
    // One chip for each preset. The lambda keeps its own copy of the preset, and the click only
    // changes the selection: the chip's mark comes from refresh(), which compares the selection
    // with the preset's ids.
    for (const QuietPreset preset : QuietPreset::allCases()) {
        auto *chip = new QuietPresetChip(preset);
        chip->setObjectName(QStringLiteral("quiet-preset-") + preset.rawValue());
        connect(chip, &QAbstractButton::clicked, this,
                [this, preset] { m_controller.setSelected(QuietAICatalog::presetIDs(preset)); });
        m_chips << chip;
        chips->addWidget(chip);
    }
    m_clear = new PlainTextButton(QStringLiteral("Clear"), TextStyle::callout(),
                                  PlainTextButton::Ink::Primary);
    m_clear->setObjectName(QStringLiteral("quiet-clear"));
    connect(m_clear, &QAbstractButton::clicked, this, [this] { m_controller.setSelected({}); });
    chips->addWidget(m_clear);
    chips->addStretch(1);
    presetColumn->addLayout(chips);
    m_status = new ThemedLabel(QString(), TextStyle::callout(), &ThemedLabel::secondaryInk);
    m_status->setObjectName(QStringLiteral("quiet-status"));
    m_status->setWordWrap(true);
    presetColumn->addWidget(m_status);
    row->addWidget(presets, 1, Qt::AlignVCenter);

    auto *actions = new QWidget;
    auto *actionColumn = stackIn(actions, 12);
    m_apply = new PrimaryKelvoButton(QStringLiteral("Apply Quiet…"), QStringLiteral("checkmark"),
                                     false, [this] { run(false); });
    m_apply->setObjectName(QStringLiteral("quiet-apply"));
    actionColumn->addWidget(m_apply, 0, Qt::AlignHCenter);
    m_restore = new PlainTextButton(QStringLiteral("Restore preferences"), TextStyle::body(),
                                    PlainTextButton::Ink::Primary);
    m_restore->setObjectName(QStringLiteral("quiet-restore"));
    connect(m_restore, &QAbstractButton::clicked, this, [this] { run(true); });
    actionColumn->addWidget(m_restore, 0, Qt::AlignHCenter);
    row->addWidget(actions, 0, Qt::AlignVCenter);

    card->setContent(content);
    return card;
}

QWidget *QuietView::buildProfileCard()
{
    auto *card = new KelvoGlassCard(14);
    card->setObjectName(QStringLiteral("quiet-profile-card"));
    auto *content = new QWidget;
    auto *stack = stackIn(content, 8);
    auto *row = new QHBoxLayout;
    m_include = new SweepCheckbox(QStringLiteral("Include a removable Kelvo Quiet profile"));
    m_include->setObjectName(QStringLiteral("quiet-include-profile"));
    // clicked is sent for clicks and not for setChecked(), so refresh() can write the box without
    // calling the controller again.
    connect(m_include, &QAbstractButton::clicked, this,
            [this](bool on) { m_controller.setIncludeProfile(on); });
    row->addWidget(m_include, 0, Qt::AlignVCenter);
    row->addStretch(1);
    m_deviceManagement =
        new BorderedButton(QStringLiteral("Open Device Management"), QStringLiteral("gearshape"),
                           BorderedButton::Style::Bordered, BorderedButton::ControlSize::Regular);
    m_deviceManagement->setObjectName(QStringLiteral("quiet-device-management"));
    connect(m_deviceManagement, &QAbstractButton::clicked, this,
            [this] { m_controller.openDeviceManagement(); });
    row->addWidget(m_deviceManagement, 0, Qt::AlignVCenter);
    stack->addLayout(row);

    m_profileKind = new SymbolLabel(QString(), QString(), TextStyle::callout(QFont::Bold));
    m_profileKind->setObjectName(QStringLiteral("quiet-profile-kind"));
    stack->addWidget(m_profileKind);
    m_profileCaption =
        new ThemedLabel(kProfileCaption, TextStyle::caption(), &ThemedLabel::secondaryInk);
    m_profileCaption->setObjectName(QStringLiteral("quiet-profile-caption"));
    m_profileCaption->setWordWrap(true);
    stack->addWidget(m_profileCaption);
    card->setContent(content);
    return card;
}

// Fills rows of three from left to right: cell 4 goes to row 4 / 3 = 1 and column 4 % 3 = 1. An
// empty list gives an empty area.
QWidget *QuietView::grid(const QList<QWidget *> &cells)
{
    auto *area = new QWidget;
    auto *layout = new QGridLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(14);
    layout->setVerticalSpacing(14);
    for (int c = 0; c < 3; ++c) {
        layout->setColumnStretch(c, 1);
        layout->setColumnMinimumWidth(c, 10);
    }
    for (qsizetype i = 0; i < cells.size(); ++i) {
        // Only the vertical alignment is given, so a card fills its column's width but is not
        // stretched to the height of a taller neighbour.
        layout->addWidget(cells[i], int(i / 3), int(i % 3), Qt::AlignTop);
    }
    return area;
}

void QuietView::addSection(const QString &title, const QString &description, bool profile)
{
    auto *stack = static_cast<QVBoxLayout *>(m_column->layout());
    auto *header = new QuietSectionHeader(title, description);
    header->setObjectName(profile ? QStringLiteral("quiet-section-restrictions")
                                  : QStringLiteral("quiet-section-preferences"));
    stack->addWidget(header, 0, Qt::AlignLeft);
    QList<QWidget *> cells;
    for (const QuietCategory category : QuietCategory::allCases()) {
        if (category.profile() != profile) {
            continue;
        }
        auto *card = new QuietCategoryCard(category);
        card->setObjectName(QStringLiteral("quiet-card-") + category.rawValue());
        connect(card, &QAbstractButton::clicked, this, [this, category] { openOptions(category); });
        connect(card, &QuietCategoryCard::hoverChanged, this,
                [this, category](bool in) { setHovered(category, in); });
        // m_cards gathers the cards of both sections, so refresh(), applyHover() and card() reach
        // them all, while cells holds just this section's for its grid.
        m_cards << card;
        cells << card;
    }
    stack->addWidget(grid(cells));
}

QWidget *QuietView::buildShortcuts()
{
    auto *startup =
        new QuietShortcutCard(QStringLiteral("Background Items"), QStringLiteral("switch.2"),
                              QStringLiteral("Review login apps and background services"));
    connect(startup, &QAbstractButton::clicked, this, [this] {
        // The request is set before the tab is switched, so that anything reacting to the new tab
        // already finds it.
        m_state.setRequestStartup(true);
        m_state.setSelectedTab(AppState::Tab::Apps);
        // Services passed in by a caller may leave this function empty, and calling an empty
        // std::function throws.
        if (m_services.showMainWindow) {
            m_services.showMainWindow();
        }
    });
    auto *storage = new QuietShortcutCard(
        QStringLiteral("Storage"), QStringLiteral("internaldrive"),
        QStringLiteral("Review AI caches and logs in Sweep. System models stay protected."));
    connect(storage, &QAbstractButton::clicked, this, [this] {
        m_state.setRequestAI(true);
        m_state.setSelectedTab(AppState::Tab::Sweep);
        if (m_services.showMainWindow) {
            m_services.showMainWindow();
        }
    });
    auto *undo =
        new QuietShortcutCard(QStringLiteral("Undo"), QStringLiteral("arrow.uturn.backward"),
                              QStringLiteral("Restore local preferences saved by Kelvo"));
    connect(undo, &QAbstractButton::clicked, this, [this] { run(true); });
    m_shortcuts = {startup, storage, undo};
    QList<QWidget *> cells;
    for (QuietShortcutCard *card : std::as_const(m_shortcuts)) {
        card->setObjectName(QStringLiteral("quiet-shortcut-") + card->title());
        cells << card;
    }
    QWidget *area = grid(cells);
    area->setObjectName(QStringLiteral("quiet-shortcuts"));
    return area;
}

QWidget *QuietView::buildClosingNote()
{
    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("quiet-closing"));
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(10, 10, 10, 10);
    auto *note = new ThemedLabel(kClosingNote, TextStyle::caption());
    note->setObjectName(QStringLiteral("quiet-closing-note"));
    note->setWordWrap(true);
    layout->addWidget(note);
    kelvoFrostPanel(panel);
    return panel;
}

// Searches the chips built in buildMainCard() and gives null when none has this preset, so callers
// have to expect it.
QuietPresetChip *QuietView::chip(QuietPreset preset) const
{
    for (QuietPresetChip *chip : m_chips) {
        if (chip->preset() == preset) {
            return chip;
        }
    }
    return nullptr;
}

QuietCategoryCard *QuietView::card(QuietCategory category) const
{
    for (QuietCategoryCard *card : m_cards) {
        if (card->category() == category) {
            return card;
        }
    }
    return nullptr;
}

// Writes everything from the controller's present state instead of tracking what changed, so it
// can be repeated freely.
void QuietView::refresh()
{
    const QuietController &c = m_controller;
    const QList<QuietTweak> items = c.items();
    // Disabling the column disables its children with it, so clicks can't change a choice while
    // the controller works. The header and the shortcuts lie in it too.
    m_column->setEnabled(!c.busy());
    // The last argument is false under reduced motion and while the view is not visible, as in the
    // constructor's call.
    m_ring->setCount(int(items.size()), int(QuietAICatalog::tweaks().size()),
                     !reduced() && isVisible());
    for (QuietPresetChip *chip : std::as_const(m_chips)) {
        // The two must be equal: a preset's ids plus one further choice no longer mark its chip.
        chip->setChosen(c.selected() == QuietAICatalog::presetIDs(chip->preset()));
    }
    m_status->setText(c.status());
    m_apply->setEnabled(!items.isEmpty());

    m_include->setChecked(c.includeProfile());
    // Without a chosen restriction the box is disabled but keeps its mark, and the labels below
    // are hidden.
    m_include->setEnabled(c.selectedRestrictions());
    const bool profile = c.includeProfile() && c.selectedRestrictions();
    m_profileKind->setVisible(profile);
    m_profileCaption->setVisible(profile);
    if (profile) {
        // Whether matchingPreset() has a value decides between seal and warning: no match means
        // the profile is shown as unsigned.
        const bool signedProfile = QuietEngine::matchingPreset(items).has_value();
        m_profileKind->setSymbol(signedProfile ? QStringLiteral("checkmark.seal.fill")
                                               : QStringLiteral("exclamationmark.triangle"));
        m_profileKind->setText(signedProfile ? kSignedProfile : kUnsignedProfile);
    }

    // Counts per card over the whole catalog: with five tweaks in the category and two of them
    // selected, total ends at 5 and on at 2.
    for (QuietCategoryCard *card : std::as_const(m_cards)) {
        int on = 0, total = 0;
        for (const QuietTweak &tweak : QuietAICatalog::tweaks()) {
            if (tweak.category == card->category()) {
                ++total;
                on += c.selected().contains(tweak.key) ? 1 : 0;
            }
        }
        card->setCounts(on, total);
    }
}

// When the pointer moves from card A to card B, B's enter may come before A's leave. The leave
// then finds B stored and changes nothing; only the card that is still stored may clear it.
void QuietView::setHovered(QuietCategory category, bool hovered)
{
    if (hovered) {
        m_hovered = category;
    } else if (m_hovered == category) {
        m_hovered.reset();
    }
    applyHover();
}

// An empty m_hovered compares unequal to every category, so no card is lifted then. Under reduced
// motion none is lifted at all, and the second argument is false.
void QuietView::applyHover()
{
    const bool still = reduced();
    for (QuietCategoryCard *card : std::as_const(m_cards)) {
        card->setLifted(!still && m_hovered == card->category(), !still);
    }
}

// Opens one sheet at a time. m_optionsSheet is a QPointer, so it turns null by itself when the
// closed sheet is deleted, and the next card can open its own.
void QuietView::openOptions(QuietCategory category)
{
    if (m_optionsSheet) {
        return;
    }
    m_active = category;
    auto *sheet = new QuietOptionsSheet(m_controller, category, this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    connect(sheet, &QDialog::finished, this, [this] { m_active.reset(); });
    m_optionsSheet = sheet;
    sheet->open();
}

void QuietView::openMaintenance()
{
    // The wish is recorded first, because presentMaintenance() does nothing without it. It lasts
    // until the sheet finishes or none can be made.
    m_maintenance = true;
    presentMaintenance();
}

// Shows the sheet that fits the engine's state, and swaps it when the engine appears or goes
// while the set-up card is up.
void QuietView::presentMaintenance()
{
    if (!m_maintenance) {
        return;
    }
    const bool wantReview = m_state.moleAvailable();
    // An open sheet stays in two cases: it is the review, even if the engine has gone since, or it
    // is the set-up card and the engine is still absent. Past this point there is no sheet, or a
    // set-up card to replace.
    if (m_maintenanceSheet && (m_maintenanceShowsReview || !wantReview)) {
        return;
    }
    if (m_maintenanceSheet) {
        // The set-up card gives way to the review; this close is not the user's.
        QDialog *old = m_maintenanceSheet;
        m_maintenanceSheet = nullptr;
        // Without this, the finished handler below would run for the old sheet and clear
        // m_maintenance while the review is taking its place.
        old->disconnect(this);
        old->close();
    }
    QDialog *sheet =
        wantReview
            ? (m_services.maintenanceReview ? m_services.maintenanceReview(m_state, this) : nullptr)
            : new QuietEngineSetupSheet(m_state, this);
    // Null comes from a missing maintenanceReview or from one that returns null; the request is
    // then dropped, so a later engineChanged doesn't try again.
    if (!sheet) {
        m_maintenance = false;
        return;
    }
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    m_maintenanceShowsReview = wantReview;
    connect(sheet, &QDialog::finished, this, [this] {
        // Clears the pointer by hand, as the sheet may still exist when finished is sent; a new
        // request can then open another at once.
        m_maintenance = false;
        m_maintenanceSheet = nullptr;
    });
    m_maintenanceSheet = sheet;
    sheet->open();
}

// The lambda holds the controller and not the view, and the controller is also the context object,
// so the queued call survives the view and is dropped if the controller goes first.
void QuietView::run(bool undo)
{
    // From the event loop, not from inside the click: the alert runs its own loop, and the
    // screen may be replaced while it is up.
    QuietController *controller = &m_controller;
    QMetaObject::invokeMethod(
        controller, [controller, undo] { controller->perform(undo); }, Qt::QueuedConnection);
}

bool QuietView::ask(const QuietController::Question &question)
{
    if (m_confirm) {
        return m_confirm(question);
    }
    return WarningAlert::ask(question.message, question.informativeText, question.buttons,
                             window());
}

} // namespace kelvo
