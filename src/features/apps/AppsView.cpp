/*
 * Holds the apps screen together: a toolbar, banners and a stack with the uninstall, updates and
 * startup panes, or the engine card when there is no engine. User actions go to the shared model
 * or its update checker, while the query, sort order, filters and hovered row live here. Their
 * change signals and the setters here end in scheduleRefresh(), which gathers them into one
 * redraw() that sets the widgets from the current state and refreshes the visible pane. The static
 * functions do the filtering, sorting and texts from their arguments, so the panes can share them.
 */
#include "features/apps/AppsView.h"

#include "core/models/ByteFormatting.h"
#include "core/models/LocalizedOrder.h"
#include "core/models/TextLines.h"
#include "core/permissions/PermissionsHelper.h"
#include "core/services/UpdateChecker.h"
#include "core/services/WebServiceAddress.h"
#include "design/ActivitySpinner.h"
#include "design/BorderedButton.h"
#include "design/DiskPermissionAction.h"
#include "design/EmptyEngineCard.h"
#include "design/KelvoFrostPanelBackground.h"
#include "design/LinearProgressBar.h"
#include "design/TextStyle.h"
#include "design/ThemeContext.h"
#include "design/ThemedLabel.h"
#include "design/WarningAlert.h"
#include "features/apps/AppIcon.h"
#include "features/apps/AppsControls.h"
#include "features/apps/AppsStartupPane.h"
#include "features/apps/AppsUninstallPane.h"
#include "features/apps/AppsUpdatesPane.h"
#include "features/apps/LoginAppDialog.h"
#include "platform/AppActivation.h"
#include "platform/AutostartLoginItem.h"
#include "platform/FileReveal.h"
#include "platform/Workspace.h"
#include "state/AppState.h"

#include <QBoxLayout>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace kelvo {
namespace {

// A missing or unreadable size counts as 0, so such apps sort last by size and add nothing to the
// total.
qint64 sizeOf(const SoftwareApp &app)
{
    return ByteFormatting::parseSizeToken(app.size.value_or(QString())).value_or(0);
}

} // namespace

// Takes a share in the model, which can therefore outlive this screen. The children are all built
// before the signals are connected and before the first redraw(), which uses them without null
// checks.
AppsView::AppsView(std::shared_ptr<AppsViewModel> model, AppState &state, QWidget *parent)
    : QWidget(parent), m_model(std::move(model)), m_state(state), m_refreshTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("apps-view"));
    m_refreshTimer->setSingleShot(true);
    m_refreshTimer->setInterval(0);
    connect(m_refreshTimer, &QTimer::timeout, this, &AppsView::redraw);
    // Starting from the model's present values keeps the first changed signal from looking like an
    // option change or a list refresh in modelChanged().
    m_seenPermanent = m_model->permanent();
    m_seenWithData = m_model->withPersonalData();
    m_seenRefreshCount = m_model->refreshCount();

    // A removal in flight asks only while the screen is there to answer.
    QPointer<AppsView> self(this);
    m_model->setRemovalAlert([self](const AppsViewModel::RemovalAlert &alert) {
        return self && self->askRemoval(alert);
    });
    // With the screen gone, the chooser gives no app, just as the alert above answers false.
    m_model->setAppChooser([self]() -> std::optional<QString> {
        return self ? LoginAppDialog::choose(self->window()) : std::nullopt;
    });

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(20, 4, 20, 16);
    root->setSpacing(12);
    root->addWidget(buildToolbar());

    m_diskAccess =
        new DiskPermissionAction(QStringLiteral("Some app leftovers may be hidden."), false);
    m_diskAccess->setObjectName(QStringLiteral("apps-disk-access"));
    root->addWidget(m_diskAccess);

    m_appManagement = new BorderedButton(QStringLiteral("Open App Management"));
    m_appManagement->setObjectName(QStringLiteral("apps-app-management"));
    connect(m_appManagement, &QAbstractButton::clicked, this,
            [] { PermissionsHelper::openPrivacy(QStringLiteral("AppBundles")); });
    root->addWidget(m_appManagement, 0, Qt::AlignHCenter);

    m_banner = new QWidget;
    m_banner->setObjectName(QStringLiteral("apps-removal-banner"));
    auto *banner = new QVBoxLayout(m_banner);
    banner->setContentsMargins(12, 12, 12, 12);
    banner->setSpacing(7);
    m_bannerText = new ThemedLabel(QString(), TextStyle::callout(QFont::Bold));
    m_bannerText->setObjectName(QStringLiteral("apps-removal-stage"));
    m_bannerBar = new LinearProgressBar;
    m_bannerBar->setIndeterminate(true);
    banner->addWidget(m_bannerText);
    banner->addWidget(m_bannerBar);
    root->addWidget(m_banner);
    kelvoFrostPanel(m_banner);

    m_panes = new QStackedWidget;
    m_panes->setObjectName(QStringLiteral("apps-panes"));
    m_engineCard =
        new EmptyEngineCard(QStringLiteral("Set up the Kelvo engine to list and remove apps."),
                            m_state, Workspace::shared());
    m_engineCard->setObjectName(QStringLiteral("apps-engine-card"));
    m_panes->addWidget(m_engineCard);
    // The panes receive this view while it is still being built, so their constructors may count
    // on the model and state but not on later setup.
    m_uninstall = new AppsUninstallPane(*this);
    m_panes->addWidget(m_uninstall);
    m_updates = new AppsUpdatesPane(*this);
    m_panes->addWidget(m_updates);
    m_startup = new AppsStartupPane(*this);
    m_panes->addWidget(m_startup);
    root->addWidget(m_panes, 1);

    connect(m_model.get(), &AppsViewModel::changed, this, &AppsView::modelChanged);
    connect(&m_model->updates(), &UpdateChecker::changed, this, &AppsView::scheduleRefresh);
    connect(&m_state, &AppState::engineChanged, this, [this] {
        scheduleRefresh();
        firstLoad();
    });
    connect(&m_state, &AppState::requestsChanged, this, &AppsView::takeRequests);
    connect(&AppActivation::shared(), &AppActivation::activeChanged, this, [this](bool active) {
        if (active) {
            appActivated();
        }
    });
    connect(&ThemeContext::shared(), &ThemeContext::changed, this, &AppsView::scheduleRefresh);

    // The order matters: takeRequests() may move to another pane, and firstLoad() loads the app
    // list only if the pane is still Uninstall.
    redraw();
    takeRequests();
    firstLoad();
}

// The model may live on through other owners, so both callbacks into this screen are taken out.
AppsView::~AppsView()
{
    m_model->setRemovalAlert({});
    m_model->setAppChooser({});
}

QWidget *AppsView::buildToolbar()
{
    auto *toolbar = new QWidget;
    toolbar->setObjectName(QStringLiteral("apps-toolbar"));
    auto *stack = new QVBoxLayout(toolbar);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);

    m_commandRow = new QWidget;
    m_commandRow->setObjectName(QStringLiteral("apps-command-row"));
    auto *commands = new QHBoxLayout(m_commandRow);
    commands->setContentsMargins(0, 0, 0, 0);
    commands->setSpacing(8);
    // redraw() compares int(pane) with a pill's index, so this order has to follow the enum's
    // values, as does the page order of m_paneControl below.
    for (const Pane pane : {Pane::Uninstall, Pane::Updates, Pane::Startup}) {
        QString title = AppsViewModel::rawValue(pane);
        // Capitalises the raw value for display, which needs at least one character; the object
        // name keeps it unchanged.
        title[0] = title[0].toUpper();
        auto *pill = new AppsPanePill(title);
        pill->setObjectName(QStringLiteral("apps-pane-") + AppsViewModel::rawValue(pane));
        connect(pill, &QAbstractButton::clicked, this, [this, pane] { switchPane(pane); });
        m_pills << pill;
        commands->addWidget(pill);
    }
    m_refresh = new AppsCircleButton(QStringLiteral("arrow.clockwise"));
    m_refresh->setObjectName(QStringLiteral("apps-refresh"));
    connect(m_refresh, &QAbstractButton::clicked, this, &AppsView::refresh);
    commands->addWidget(m_refresh);
    commands->addStretch(1);

    m_paneControl = new QStackedWidget;
    m_paneControl->setObjectName(QStringLiteral("apps-pane-control"));
    auto *sort = new QWidget;
    auto *sortRow = new QHBoxLayout(sort);
    sortRow->setContentsMargins(0, 0, 0, 0);
    sortRow->setSpacing(8);
    m_byName = new AppsTextButton(QStringLiteral("Name"));
    m_byName->setObjectName(QStringLiteral("apps-sort-name"));
    connect(m_byName, &QAbstractButton::clicked, this, [this] { setBySize(false); });
    m_bySizeButton = new AppsTextButton(QStringLiteral("App size"));
    m_bySizeButton->setObjectName(QStringLiteral("apps-sort-size"));
    connect(m_bySizeButton, &QAbstractButton::clicked, this, [this] { setBySize(true); });
    sortRow->addWidget(m_byName);
    sortRow->addWidget(m_bySizeButton);
    m_paneControl->addWidget(sort);
    // In pane order: the sort buttons, the ignored-updates toggle, the startup filter.
    m_ignored = new AppsTextButton(QString());
    m_ignored->setObjectName(QStringLiteral("apps-ignored-toggle"));
    connect(m_ignored, &QAbstractButton::clicked, this, [this] { setShowIgnored(!m_showIgnored); });
    m_paneControl->addWidget(m_ignored);
    m_filter =
        new AppsPicker(QStringLiteral("Filter"), {QStringLiteral("All"), QStringLiteral("Enabled"),
                                                  QStringLiteral("Disabled")});
    m_filter->setObjectName(QStringLiteral("apps-startup-filter"));
    connect(m_filter, &AppsPicker::chosen, this, &AppsView::setStartupFilter);
    m_paneControl->addWidget(m_filter);
    m_paneControl->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    commands->addWidget(m_paneControl);

    m_search = new AppsSearchField;
    m_search->setObjectName(QStringLiteral("apps-search"));
    connect(m_search, &AppsSearchField::edited, this, &AppsView::setQuery);
    commands->addWidget(m_search);
    stack->addWidget(m_commandRow);

    m_summary = new QWidget;
    m_summary->setObjectName(QStringLiteral("apps-summary"));
    auto *summary = new QHBoxLayout(m_summary);
    summary->setContentsMargins(0, 0, 0, 0);
    summary->setSpacing(8);
    m_summaryText = new ThemedLabel(QString(), TextStyle::caption());
    m_summaryText->setObjectName(QStringLiteral("apps-summary-count"));
    m_summaryText->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    m_shownText = new ThemedLabel(QString(), TextStyle::caption());
    m_shownText->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    m_shownText->setObjectName(QStringLiteral("apps-summary-shown"));
    m_summarySpinner = new ActivitySpinner;
    m_summarySpinner->setObjectName(QStringLiteral("apps-summary-spinner"));
    m_summaryStatus = new ThemedLabel(QString(), TextStyle::caption());
    m_summaryStatus->setObjectName(QStringLiteral("apps-summary-status"));
    m_summaryStatus->setWordWrap(true);
    m_summaryStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Room for two caption lines, rounded up, plus one. A line spacing of 14.3 gives 28.6, then
    // 29, then 30.
    m_summaryStatus->setMaximumHeight(
        int(std::ceil(QFontMetricsF(TextStyle::caption()).lineSpacing() * 2)) + 1);
    // The status wraps in the width left over, so a long message can't push the window wider.
    m_summaryStatus->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    summary->addWidget(m_summaryText);
    summary->addWidget(m_shownText);
    summary->addWidget(m_summarySpinner);
    summary->addWidget(m_summaryStatus, 1);
    summary->addStretch(0);
    stack->addWidget(m_summary);
    return toolbar;
}

// --- view state ---

void AppsView::setQuery(const QString &query)
{
    if (query == m_query) {
        return;
    }
    // The new value is stored before the field is set, so if the field reported the text back, the
    // check above would end the round there.
    m_query = query;
    m_search->setText(query);
    scheduleRefresh();
}

void AppsView::setBySize(bool bySize)
{
    if (bySize != m_bySize) {
        m_bySize = bySize;
        scheduleRefresh();
    }
}

void AppsView::setHovered(const std::optional<QString> &key)
{
    // The updates pane feeds the stored key back to its list on redraw, and this comparison keeps
    // an unchanged key from scheduling another one.
    if (key != m_hovered) {
        m_hovered = key;
        scheduleRefresh();
    }
}

void AppsView::setShowIgnored(bool on)
{
    if (on != m_showIgnored) {
        m_showIgnored = on;
        scheduleRefresh();
    }
}

void AppsView::setStartupFilter(const QString &filter)
{
    if (filter != m_startupFilter) {
        m_startupFilter = filter;
        scheduleRefresh();
    }
}

QList<SoftwareApp> AppsView::visible() const
{
    return visible(m_model->apps(), m_query, m_bySize);
}

// Keeps apps whose name, bundle ID or path contains the query in any letter case, then sorts them.
// An empty query keeps them all.
QList<SoftwareApp> AppsView::visible(const QList<SoftwareApp> &apps, const QString &query,
                                     bool bySize)
{
    QList<SoftwareApp> shown;
    for (const SoftwareApp &app : apps) {
        if (query.isEmpty() || app.name.contains(query, Qt::CaseInsensitive) ||
            app.bundle_id.value_or(QString()).contains(query, Qt::CaseInsensitive) ||
            app.path.value_or(QString()).contains(query, Qt::CaseInsensitive)) {
            shown << app;
        }
    }
    const LocalizedOrder order;
    // By size the largest comes first and equal sizes fall back to the name: sizes 5, 9 and 5 for
    // C, A and B give A, B, C. Apps with equal names keep the model's order.
    std::stable_sort(shown.begin(), shown.end(), [&](const SoftwareApp &a, const SoftwareApp &b) {
        if (bySize) {
            const qint64 left = sizeOf(a);
            const qint64 right = sizeOf(b);
            if (left != right) {
                return left > right;
            }
        }
        return order.compare(a.name, b.name) < 0;
    });
    return shown;
}

// --- actions ---

void AppsView::refresh()
{
    // The work waits for the next turn of the event loop and reads the pane then, so a pane change
    // made in between decides what is refreshed. It is dropped if the screen goes first.
    QTimer::singleShot(0, this, [this] {
        switch (m_model->pane()) {
        case Pane::Uninstall: {
            // The lookup runs off the GUI thread: the list loads once it has found the engine.
            auto waiting = std::make_shared<QMetaObject::Connection>();
            *waiting = connect(&m_state, &AppState::engineLookupFinished, this, [this, waiting] {
                // The link serves one lookup and then removes itself, so later lookups don't
                // reload the list. It sits in a shared pointer because the lambda needs the
                // connection that connect() returns only after the lambda exists.
                disconnect(*waiting);
                if (m_state.moleAvailable()) {
                    m_model->refreshUninstall();
                }
            });
            // Started after the link is made, so that its finish can't be missed.
            m_state.refreshMole();
            break;
        }
        case Pane::Updates:
            refreshUpdates();
            break;
        case Pane::Startup:
            m_model->refreshStartup();
            break;
        }
    });
}

void AppsView::refreshUpdates()
{
    UpdateChecker &updates = m_model->updates();
    // A running check or install is left alone, and its result text is not cleared.
    if (updates.busy()) {
        return;
    }
    // Clearing the last result hides its box in the updates pane while the new check runs.
    updates.setResult(QString());
    updates.refresh();
}

// The query is dropped because the one search field serves all three panes. Updates and Startup
// reload on every switch; Uninstall clears its status and reloads only when its list is empty.
void AppsView::switchPane(Pane pane)
{
    if (pane == m_model->pane()) {
        return;
    }
    setQuery(QString());
    m_model->setPane(pane);
    if (pane != Pane::Uninstall) {
        refresh();
        return;
    }
    m_model->setStatus(QString());
    if (m_model->apps().isEmpty()) {
        refresh();
    }
}

void AppsView::toggleRow(const QString &key)
{
    QSet<QString> selected = m_model->selected();
    // remove() reports whether the key was there, so a key that was absent is added and one that
    // was present is gone.
    if (!selected.remove(key)) {
        selected.insert(key);
    }
    m_model->setSelected(selected);
    // An empty selection also resets permanent removal and personal data, so the next selection
    // starts from the Trash with data kept. deselect() and clearSelection() follow the same rule.
    if (selected.isEmpty()) {
        m_model->setPermanent(false);
        m_model->setWithPersonalData(false);
    }
    m_model->selectionChanged();
}

void AppsView::clearSelection()
{
    m_model->setSelected({});
    m_model->setPermanent(false);
    m_model->setWithPersonalData(false);
    m_model->selectionChanged();
}

// Unlike toggleRow(), it never adds: a key that is not selected leaves the selection as it was.
void AppsView::deselect(const QString &key)
{
    QSet<QString> selected = m_model->selected();
    selected.remove(key);
    m_model->setSelected(selected);
    if (selected.isEmpty()) {
        m_model->setPermanent(false);
        m_model->setWithPersonalData(false);
    }
    m_model->selectionChanged();
}

void AppsView::startRemoval()
{
    m_model->uninstall();
}

bool AppsView::askRemoval(const AppsViewModel::RemovalAlert &alert)
{
    // When m_alert is set, it answers in place of the dialog; ask() does the same with m_ask.
    if (m_alert) {
        return m_alert(alert);
    }
    return WarningAlert::ask(alert.message, alert.informativeText, alert.buttons, window());
}

// --- the startup pane ---

void AppsView::addLoginApp()
{
    m_model->chooseLoginApp();
}

AppsView::Question AppsView::fullScanQuestion()
{
    return {QStringLiteral("Read macOS background registrations?"),
            QStringLiteral("macOS may ask for administrator approval. Kelvo only reads the local "
                           "report and does not change login settings."),
            {QStringLiteral("Scan"), QStringLiteral("Cancel")}};
}

// Nothing is scanned unless the question is accepted.
void AppsView::fullScan()
{
    if (ask(fullScanQuestion())) {
        m_model->inspectRegistrations();
    }
}

// Expects two buttons, the accepting one first: Scan, Cancel. Blocks until the dialog closes and
// returns true only if the user went ahead.
bool AppsView::ask(const Question &question)
{
    if (m_ask) {
        return m_ask(question);
    }
    // The warning alert's look; here the first button is the default and Escape cancels.
    std::unique_ptr<QMessageBox> alert =
        WarningAlert::build(question.message, question.informativeText,
                            {question.buttons.at(1), question.buttons.at(0)}, window());
    alert->setIcon(QMessageBox::Question);
    // The buttons were passed to build() in reverse, so the accepting one is found by its text and
    // made the default for Return.
    for (QAbstractButton *button : alert->buttons()) {
        if (button->text() == question.buttons.at(0)) {
            alert->setDefaultButton(qobject_cast<QPushButton *>(button));
        }
    }
    alert->exec();
    return WarningAlert::proceeded(*alert);
}

void AppsView::openLoginItemsSettings()
{
    // Where this desktop keeps its login items, Kelvo's own entry among them.
    Workspace::shared().openUrl(
        QUrl::fromLocalFile(QFileInfo(AutostartLoginItem::entryPath()).absolutePath()));
}

void AppsView::changeStartup(bool on, const std::optional<StartupItem> &item)
{
    m_model->changeStartup(on, item);
}

void AppsView::reveal(const QString &path)
{
    FileReveal::reveal(path);
}

// A failed launch is swallowed, so the exception can't leave a slot and reach Qt's event loop.
void AppsView::openApp(const QString &path)
{
    try {
        Workspace::shared().openApplication(path);
    } catch (...) {
        // Nothing opens in its place.
    }
}

// Splits the items that pass both the query and the filter into login, helper and background
// lists, keeping their order within each. Kinds other than Login and Helper land in background.
AppsView::StartupSections AppsView::startupSections(const QList<StartupItem> &items,
                                                    const QString &query, const QString &filter,
                                                    LoginItemService::Status kelvoLogin)
{
    const auto stateAccepts = [&](std::optional<bool> allowed) {
        if (filter == QLatin1String("All")) {
            return true;
        }
        // An unknown state equals neither true nor false, so such an item shows under All but
        // under neither Enabled nor Disabled. A filter text other than All and Enabled is treated
        // as Disabled.
        return filter == QLatin1String("Enabled") ? allowed == true : allowed == false;
    };
    StartupSections sections;
    for (const StartupItem &item : items) {
        // Name and bundle ID are joined by a space, so one query can match in either; a missing ID
        // adds nothing to find.
        if (!matches(item.name + QLatin1Char(' ') + item.bundleID.value_or(QString()), query) ||
            !stateAccepts(item.allowed)) {
            continue;
        }
        switch (item.kind) {
        case StartupItem::Kind::Login:
            sections.login << item;
            break;
        case StartupItem::Kind::Helper:
            sections.helpers << item;
            break;
        default:
            sections.background << item;
            break;
        }
    }
    const bool enabled = kelvoLogin == LoginItemService::Status::Enabled;
    // Kelvo's own row has no unknown state: any status but Enabled counts as disabled.
    sections.ownRow = matches(QStringLiteral("Kelvo"), query) &&
                      (filter == QLatin1String("All") ||
                       (filter == QLatin1String("Enabled") ? enabled : !enabled));
    return sections;
}

// Builds the small line under a startup item, with the issue, if there is one, in place of the
// kind. The full list is needed to spot items that share a name.
QString AppsView::statusLine(const StartupItem &item, const QList<StartupItem> &all)
{
    QStringList parts{item.issue.value_or(StartupItem::rawValue(item.kind))};
    // An editable item that is on gets no word here, and neither does one whose state is unknown.
    if (item.allowed == true && !item.editable()) {
        parts << QStringLiteral("Enabled");
    } else if (item.allowed == false) {
        parts << QStringLiteral("Launch blocked");
    }
    if (item.kind == StartupItem::Kind::BackgroundApp) {
        const auto named = std::count_if(all.cbegin(), all.cend(), [&](const StartupItem &other) {
            return other.name == item.name;
        });
        // The count includes the item itself, so 2 means one other item has the same name. Only
        // then is a second word added to tell them apart.
        if (named >= 2) {
            parts << (item.bundleID.value_or(QString()).endsWith(
                          QLatin1String(".BackgroundActivityCheck"))
                          ? QStringLiteral("Activity check")
                          : QStringLiteral("App"));
        }
    }
    return parts.join(QStringLiteral(" · "));
}

// --- handlers ---

void AppsView::modelChanged()
{
    // Every option change, by a toggle or a reset, makes a new preview.
    const AppsViewModel &vm = *m_model;
    // The seen value is updated before selectionChanged(), so a changed signal sent from inside
    // that call finds no difference and doesn't loop.
    if (vm.permanent() != m_seenPermanent) {
        m_seenPermanent = vm.permanent();
        m_model->selectionChanged();
    }
    if (vm.withPersonalData() != m_seenWithData) {
        m_seenWithData = vm.withPersonalData();
        m_model->selectionChanged();
    }
    // A removal's list refresh shows the whole new list.
    if (vm.refreshCount() != m_seenRefreshCount) {
        m_seenRefreshCount = vm.refreshCount();
        setQuery(QString());
    }
    scheduleRefresh();
}

// Called at the start and on each engine change, but goes on only when availability differs from
// what was last seen. A list that already has apps is not loaded again.
void AppsView::firstLoad()
{
    const bool available = m_state.moleAvailable();
    if (m_seenAvailable == available) {
        return;
    }
    m_seenAvailable = available;
    if (available && m_model->pane() == Pane::Uninstall && m_model->apps().isEmpty()) {
        m_model->refreshUninstall();
    }
}

// Takes requests left in the app state, both ones waiting when the screen opens and ones that come
// later. If both are set, Updates ends up as the pane and both refreshes are queued.
void AppsView::takeRequests()
{
    auto self = m_model;
    if (m_state.requestStartup()) {
        // The flag is cleared before anything else, so a further requestsChanged doesn't act on
        // the same request twice.
        m_state.setRequestStartup(false);
        m_model->setPane(Pane::Startup);
        QTimer::singleShot(0, this, [self] { self->refreshStartup(); });
    }
    if (m_state.requestUpdates()) {
        m_state.setRequestUpdates(false);
        m_model->setPane(Pane::Updates);
        QTimer::singleShot(0, this, [this] { refreshUpdates(); });
    }
}

void AppsView::appActivated()
{
    // Covers the return from installing Homebrew: the checker still has it as missing, but brew()
    // now finds it, so a new check runs without a click.
    if (m_model->pane() == Pane::Updates && m_model->updates().missing() && UpdateChecker::brew()) {
        refresh();
    }
    // Login items can change while another program is in front, so the list is read again.
    if (m_model->pane() == Pane::Startup) {
        auto self = m_model;
        QTimer::singleShot(0, this, [self] { self->refreshStartup(); });
    }
}

// --- drawing ---

void AppsView::scheduleRefresh()
{
    // The zero-interval timer fires once the event loop is free, so many changes in one turn cost
    // a single redraw.
    if (!m_refreshTimer->isActive()) {
        m_refreshTimer->start();
    }
}

// Stops the waiting timer first, since this redraw already covers what it was to show.
void AppsView::refreshNow()
{
    m_refreshTimer->stop();
    redraw();
}

void AppsView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    scheduleRefresh();
}

// Sets the widgets from the model, the checker, the app state and this view's own fields, so it
// can run at any time after the children exist.
void AppsView::redraw()
{
    const AppsViewModel &vm = *m_model;
    const UpdateChecker &updates = vm.updates();
    const Pane pane = vm.pane();

    // Toolbar.
    m_commandRow->setEnabled(!vm.isLoading());
    for (int i = 0; i < m_pills.size(); ++i) {
        m_pills.at(i)->setSelected(int(pane) == i);
    }
    // One button serves all the panes, so work in any of them disables it.
    m_refresh->setEnabled(!updates.busy() && !vm.startupBusy() && !vm.isLoading());
    m_refresh->setToolTip(QStringLiteral("Refresh ") + AppsViewModel::rawValue(pane));
    m_refresh->setAccessibleName(m_refresh->toolTip());
    m_paneControl->setCurrentIndex(int(pane));
    m_byName->setBold(!m_bySize);
    m_bySizeButton->setBold(m_bySize);
    m_filter->setValue(m_startupFilter);
    m_ignored->setTitle(m_showIgnored
                            ? QStringLiteral("Show updates")
                            : QStringLiteral("Ignored (%1)").arg(updates.ignored().size()));
    // A stacked widget asks for the size of its largest page; fixing it to the current one closes
    // the gap. It has to follow the index and title changes above, which alter that size.
    m_paneControl->setFixedSize(m_paneControl->currentWidget()->sizeHint());
    m_search->setText(m_query);

    const bool available = m_state.moleAvailable();
    m_summary->setVisible(pane == Pane::Uninstall && available);
    m_summaryText->setText(summaryText(vm.apps()));
    m_shownText->setVisible(!m_query.isEmpty());
    m_shownText->setText(QStringLiteral("·  ") + QString::number(visible().size()) +
                         QStringLiteral(" shown"));
    m_summarySpinner->setVisible(vm.isLoading());
    // A status such as "12 apps" with 12 apps in the list repeats the count beside it, so it is
    // hidden.
    const bool countOnly =
        vm.status() == QString::number(vm.apps().size()) + QStringLiteral(" apps");
    m_summaryStatus->setVisible(!countOnly && !vm.status().isEmpty());
    m_summaryStatus->setText(vm.status());

    m_diskAccess->setVisible(pane == Pane::Uninstall);
    // Each pane has its own source to examine, the checker's last result or the model's status; on
    // Startup the button stays hidden.
    m_appManagement->setVisible(
        (pane == Pane::Updates && PermissionsHelper::needsAppManagement(updates.result())) ||
        (pane == Pane::Uninstall && PermissionsHelper::needsAppManagement(vm.status())));
    m_banner->setVisible(vm.removalStage().has_value());
    m_bannerText->setText(vm.removalStage().value_or(QString()));
    m_bannerBar->setAccessibleName(vm.removalStage().value_or(QString()));

    switch (pane) {
    case Pane::Uninstall:
        // The engine card replaces only the app list; updates and startup items show without an
        // engine. The cast gives both branches one pointer type.
        m_panes->setCurrentWidget(available ? static_cast<QWidget *>(m_uninstall) : m_engineCard);
        break;
    case Pane::Updates:
        m_panes->setCurrentWidget(m_updates);
        break;
    case Pane::Startup:
        m_panes->setCurrentWidget(m_startup);
        break;
    }
    m_uninstall->refresh();
    if (pane == Pane::Startup) {
        m_startup->refresh();
    }
    // Updates and Startup keep old contents while hidden and catch up in the redraw that brings
    // them forward.
    if (pane == Pane::Updates) {
        m_updates->refresh();
    }
}

bool AppsView::showsEngineCard() const
{
    return m_panes->currentWidget() == m_engineCard;
}

// --- the updates pane ---

QList<AppUpdateItem> AppsView::filteredUpdates() const
{
    const UpdateChecker &updates = m_model->updates();
    return filteredUpdates(updates.updates(), updates.ignored(), m_query, m_showIgnored);
}

QList<AppUpdateItem> AppsView::filteredUpdates(const QList<AppUpdateItem> &updates,
                                               const QSet<QString> &ignored, const QString &query,
                                               bool showIgnored)
{
    QList<AppUpdateItem> shown;
    for (const AppUpdateItem &item : updates) {
        // An item shows in exactly one mode: ignored items when showIgnored is on, the others when
        // it is off.
        if (matches(UpdateChecker::label(item), query) &&
            ignored.contains(item.id) == showIgnored) {
            shown << item;
        }
    }
    return shown;
}

QString AppsView::updatesTitle(const QString &message, qsizetype shown, bool showIgnored)
{
    // The checker's other messages pass unchanged. This one is rebuilt with the number of rows on
    // show, so a query that leaves 3 gives "Updates available  ·  3".
    if (!message.startsWith(QLatin1String("Updates available"))) {
        return message;
    }
    return (showIgnored ? QStringLiteral("Ignored") : QStringLiteral("Updates available")) +
           QStringLiteral("  ·  ") + QString::number(shown);
}

QList<InstalledUpdates::App> AppsView::installedRows(const QList<InstalledUpdates::App> &installed,
                                                     const QList<AppUpdateItem> &updates,
                                                     const QString &query)
{
    QList<InstalledUpdates::App> rows;
    for (const InstalledUpdates::App &app : installed) {
        // An app with an update waiting is recognised by its path and left out, as it has a row
        // among the updates or the ignored ones.
        const bool pending =
            std::any_of(updates.cbegin(), updates.cend(),
                        [&](const AppUpdateItem &item) { return item.appPath == app.path; });
        if (!pending && matches(app.name, query)) {
            rows << app;
        }
    }
    return rows;
}

// The App Store mark comes first whatever the ID; otherwise an app without a token is marked as
// one to check in the app itself.
QString AppsView::installedMark(const InstalledUpdates::App &app)
{
    if (app.store) {
        return QStringLiteral(" · App Store");
    }
    return InstalledUpdates::token(app.id) ? QString() : QStringLiteral(" · Check in app");
}

// Any line break gives the tall box, however many lines follow; the rest scrolls.
int AppsView::resultBoxHeight(const QString &result)
{
    return TextLines::containsLineBreak(result) ? 76 : 36;
}

// Clamped to 0–1 and rounded to a whole number, with the locale's own digits and percent sign:
// 0.456 becomes 46 and 1.2 becomes 100.
QString AppsView::percentText(double fraction)
{
    const QLocale locale;
    return locale.toString(std::round(std::clamp(fraction, 0.0, 1.0) * 100), 'f', 0) +
           locale.percent();
}

// One item is named in the question and several are counted, but the list below gives each with
// its present and latest version.
AppsView::Question AppsView::updateQuestion(const QList<AppUpdateItem> &items)
{
    QStringList lines;
    for (const AppUpdateItem &item : items) {
        lines << UpdateChecker::label(item) + QStringLiteral("  ") + item.version +
                     QStringLiteral(" → ") + item.latest;
    }
    const QString message =
        items.size() == 1
            ? QStringLiteral("Update ") + UpdateChecker::label(items.first()) + QLatin1Char('?')
            : QStringLiteral("Update %1 items?").arg(items.size());
    return {
        message,
        lines.join(QLatin1Char('\n')) +
            QStringLiteral("\n\nQuit the listed apps first. Kelvo skips open apps during direct "
                           "installs. Homebrew may also update dependencies."),
        {QStringLiteral("Update"), QStringLiteral("Cancel")}};
}

void AppsView::update(const QList<AppUpdateItem> &items)
{
    UpdateChecker &updates = m_model->updates();
    // Checked before asking, so a click during a check or install, or with nothing to update,
    // opens no question.
    if (updates.busy() || items.isEmpty()) {
        return;
    }
    if (!ask(updateQuestion(items))) {
        return;
    }
    // The shared checker carries the install on; the screen may go meanwhile.
    updates.install(items);
}

void AppsView::openAppStoreUpdates()
{
    Workspace::shared().openUrl(QUrl(QStringLiteral("macappstore://showUpdatesPage")));
}

void AppsView::openHomebrewGuide()
{
    const std::optional<QUrl> base = WebServiceAddress::base(
        QString::fromLatin1(kHomebrewGuideKey), QString::fromLatin1(kHomebrewGuideDefault));
    // Without a usable base address nothing opens.
    if (base) {
        Workspace::shared().openUrl(
            WebServiceAddress::withPath(*base, QStringLiteral("/Installation")));
    }
}

// --- shared by the list panes ---

bool AppsView::matches(const QString &text, const QString &query)
{
    return query.isEmpty() || text.contains(query, Qt::CaseInsensitive);
}

// Returns an image or a symbol name: a path ending in .app gets its own icon, or the "app" symbol
// if that icon is null. Anything else, a missing path included, gets the gears.
AppsView::Icon AppsView::icon(const std::optional<QString> &path)
{
    if (path && path->endsWith(QLatin1String(".app"))) {
        const QIcon image = AppIcon::forPath(*path);
        return {image, image.isNull() ? QStringLiteral("app") : QString()};
    }
    return {QIcon(), QStringLiteral("gearshape.2.fill")};
}

// --- texts ---

QString AppsView::details(const SoftwareApp &app)
{
    // Absent parts are left out along with their separator, so an app with just a path shows only
    // the file name.
    QStringList parts;
    if (app.size) {
        parts << *app.size;
    }
    if (app.path) {
        parts << QFileInfo(*app.path).fileName();
    }
    if (app.bundle_id) {
        parts << *app.bundle_id;
    }
    return parts.join(QStringLiteral(" · "));
}

qint64 AppsView::totalBytes(const QList<SoftwareApp> &apps)
{
    qint64 total = 0;
    for (const SoftwareApp &app : apps) {
        // The sum stops at the type's limit and doesn't wrap round to a negative total.
        total = ByteFormatting::saturatingAdd(total, sizeOf(app));
    }
    return total;
}

int AppsView::previewWidth(int width)
{
    // 31 percent of the width, held between 302 and 385 and cut to a whole number: 900 gives 302,
    // 1150 gives 356 and 1300 gives 385.
    return int(std::min(std::max(0.31 * width, 302.0), 385.0));
}

// Names both choices even at their defaults: false and false give "Move to Trash · Keep personal
// data".
QString AppsView::modeCaption(bool permanent, bool withPersonalData)
{
    return (permanent ? QStringLiteral("Cannot be undone") : QStringLiteral("Move to Trash")) +
           (withPersonalData ? QStringLiteral(" · Include listed personal data")
                             : QStringLiteral(" · Keep personal data"));
}

// Counts and adds up the list it is given; redraw() passes the unfiltered one, so a query changes
// only the "shown" label beside it.
QString AppsView::summaryText(const QList<SoftwareApp> &apps)
{
    return QStringLiteral("Installed Apps  ") + QString::number(apps.size()) +
           QStringLiteral(" apps · ") + ByteFormatting::fileSize(totalBytes(apps));
}

} // namespace kelvo
