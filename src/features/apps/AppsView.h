#pragma once

#include "core/services/InstalledUpdates.h"
#include "features/apps/AppsViewModel.h"

#include <QIcon>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QStackedWidget;
class QTimer;

namespace kelvo {

class ActivitySpinner;
class AppState;
class AppsCircleButton;
class AppsPanePill;
class AppsPicker;
class AppsSearchField;
class AppsTextButton;
class AppsStartupPane;
class AppsUpdatesPane;
class AppsUninstallPane;
class BorderedButton;
class ClampedLabel;
class DiskPermissionAction;
class EmptyEngineCard;
class LinearProgressBar;
class ThemedLabel;

// The Apps tab: the toolbar (pane buttons, refresh, the pane's own control, the search field,
// on the uninstall pane the summary line), the Full Disk Access hint on the uninstall pane,
// "Open App Management" while the pane's last text reports that permission missing, the
// removal banner, then the pane, or the engine set-up card on the uninstall pane while the
// engine is missing. The screen keeps the view state the panes share (search text, sort
// order, the row under the pointer, the ignored-updates mode, the startup filter); everything
// else is the model's or the update checker's.
class AppsView : public QWidget
{
    Q_OBJECT
public:
    using Pane = AppsViewModel::Pane;
    // A question with its buttons, the one that proceeds first (the full-scan alert).
    struct Question
    {
        QString message;
        QString informativeText;
        QStringList buttons;
    };
    // True when the first button answered it.
    using Ask = std::function<bool(const Question &)>;

    AppsView(std::shared_ptr<AppsViewModel> model, AppState &state, QWidget *parent = nullptr);
    ~AppsView() override;

    const std::shared_ptr<AppsViewModel> &model() const { return m_model; }
    // Answers the removal alert; by default the warning alert on this window. Tests answer here.
    void setRemovalAlert(AppsViewModel::ShowAlert alert) { m_alert = std::move(alert); }
    // Answers the startup pane's full-scan alert; by default a modal message box.
    void setAsk(Ask ask) { m_ask = std::move(ask); }

    // --- view state ---
    const QString &query() const { return m_query; }
    void setQuery(const QString &query);
    bool bySize() const { return m_bySize; }
    void setBySize(bool bySize);
    const std::optional<QString> &hovered() const { return m_hovered; }
    void setHovered(const std::optional<QString> &key);
    bool showIgnored() const { return m_showIgnored; }
    void setShowIgnored(bool on);
    const QString &startupFilter() const { return m_startupFilter; }
    void setStartupFilter(const QString &filter);

    // The installed apps to show: those whose name, bundle id or path contains the query as
    // typed (letter case ignored), by name in the file manager's order, or by size, largest
    // first (no size counts 0), then by name.
    QList<SoftwareApp> visible() const;
    static QList<SoftwareApp> visible(const QList<SoftwareApp> &apps, const QString &query,
                                      bool bySize);

    // Starts the current pane's refresh: the engine check and the app list, the update check
    // (unless the checker is busy) or the startup rescan. Returns at once.
    void refresh();
    // A pane button's action.
    void switchPane(Pane pane);

    // --- the uninstall pane's actions ---
    void toggleRow(const QString &key);
    void clearSelection();
    void deselect(const QString &key);
    void startRemoval();

    // --- the startup pane's actions ---
    void addLoginApp();
    // Asks first; only "Scan" reads the registrations.
    void fullScan();
    static Question fullScanQuestion();
    // The desktop's login items: the XDG autostart folder, through the workspace.
    static void openLoginItemsSettings();
    void changeStartup(bool on, const std::optional<StartupItem> &item);
    static void reveal(const QString &path);
    // App bundles cannot be launched here: the workspace says so and nothing opens.
    static void openApp(const QString &path);

    // --- pieces of text and layout ---
    // The row's second line: size, the bundle's file name and the bundle id, the absent ones
    // left out, joined by " · ".
    static QString details(const SoftwareApp &app);
    // The sum of the apps' size tokens (none counts 0), held at the 64-bit limit.
    static qint64 totalBytes(const QList<SoftwareApp> &apps);
    // The preview panel's width in a list region `width` wide: min(max(0.31 W, 302), 385).
    static int previewWidth(int width);
    // "Cannot be undone" or "Move to Trash", then " · Include listed personal data" or
    // " · Keep personal data".
    static QString modeCaption(bool permanent, bool withPersonalData);
    // "Installed Apps  42 apps · 1.2 GB".
    static QString summaryText(const QList<SoftwareApp> &apps);

    // --- the updates pane ---
    static constexpr const char *kHomebrewGuideKey = "kelvo.updates.homebrewGuideAddress";
    static constexpr const char *kHomebrewGuideDefault = "https://docs.brew.sh";
    // The updates the list shows: the display name contains the query, and ignored exactly in
    // ignored mode.
    QList<AppUpdateItem> filteredUpdates() const;
    static QList<AppUpdateItem> filteredUpdates(const QList<AppUpdateItem> &updates,
                                                const QSet<QString> &ignored, const QString &query,
                                                bool showIgnored);
    // The checker's success message recounted for the list ("Updates available  ·  3", or
    // "Ignored  ·  2"); any other message as it is.
    static QString updatesTitle(const QString &message, qsizetype shown, bool showIgnored);
    // The installed apps the query keeps that no update (ignored ones too) names by path.
    static QList<InstalledUpdates::App> installedRows(const QList<InstalledUpdates::App> &installed,
                                                      const QList<AppUpdateItem> &updates,
                                                      const QString &query);
    // " · App Store", nothing for an app the catalogue looks up, else " · Check in app".
    static QString installedMark(const InstalledUpdates::App &app);
    // The result box's height: 76 with a line break in the result, else 36.
    static int resultBoxHeight(const QString &result);
    // A fraction as a percentage in the user's locale, no decimals.
    static QString percentText(double fraction);
    // The install confirmation for these updates.
    static Question updateQuestion(const QList<AppUpdateItem> &items);
    // Asks, then installs the updates through the checker; nothing while it is busy or for an
    // empty list. The install goes on when the screen goes.
    void update(const QList<AppUpdateItem> &items);
    // The App Store's updates page; Homebrew's installation guide (a setting).
    static void openAppStoreUpdates();
    static void openHomebrewGuide();

    // --- shared by the list panes ---
    // True for an empty query; else whether the text contains it, letter case ignored.
    bool matches(const QString &text) const { return matches(text, m_query); }
    static bool matches(const QString &text, const QString &query);
    // A 34-point icon: the bundle's icon for a path ending in ".app" (exactly), else the symbol
    // "gearshape.2.fill". A bundle without an icon of its own shows the "app" symbol.
    struct Icon
    {
        QIcon image;
        QString symbol;
    };
    static Icon icon(const std::optional<QString> &path);

    // --- the startup pane's rows ---
    // What passes the search and the state filter, in list order, by section.
    struct StartupSections
    {
        bool ownRow = false;
        QList<StartupItem> login;
        QList<StartupItem> background;
        QList<StartupItem> helpers;
    };
    static StartupSections startupSections(const QList<StartupItem> &items, const QString &query,
                                           const QString &filter,
                                           LoginItemService::Status kelvoLogin);
    // The issue or the kind's name, the state word, and for a background item whose name occurs
    // twice or more in `all`, "Activity check" or "App"; joined by " · ".
    static QString statusLine(const StartupItem &item, const QList<StartupItem> &all);

    bool showsEngineCard() const;
    AppsUninstallPane *uninstallPane() const { return m_uninstall; }
    AppsStartupPane *startupPane() const { return m_startup; }
    AppsUpdatesPane *updatesPane() const { return m_updates; }

    // Redraws from the model at once (changes are otherwise gathered into one redraw).
    void refreshNow();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *buildToolbar();
    void modelChanged();
    void scheduleRefresh();
    void redraw();
    void firstLoad();
    void takeRequests();
    void appActivated();
    void refreshUpdates();
    bool ask(const Question &question);
    bool askRemoval(const AppsViewModel::RemovalAlert &alert);

    std::shared_ptr<AppsViewModel> m_model;
    AppState &m_state;
    AppsViewModel::ShowAlert m_alert;
    Ask m_ask;
    QTimer *m_refreshTimer;

    QString m_query;
    bool m_bySize = false;
    std::optional<QString> m_hovered;
    bool m_showIgnored = false;
    QString m_startupFilter = QStringLiteral("All");

    // What the change handlers compare against.
    bool m_seenPermanent = false;
    bool m_seenWithData = false;
    int m_seenRefreshCount = 0;
    std::optional<bool> m_seenAvailable;

    // Toolbar.
    QWidget *m_commandRow = nullptr;
    QList<AppsPanePill *> m_pills;
    AppsCircleButton *m_refresh = nullptr;
    QStackedWidget *m_paneControl = nullptr;
    AppsTextButton *m_byName = nullptr;
    AppsTextButton *m_bySizeButton = nullptr;
    AppsPicker *m_filter = nullptr;
    AppsTextButton *m_ignored = nullptr;
    AppsSearchField *m_search = nullptr;
    QWidget *m_summary = nullptr;
    ThemedLabel *m_summaryText = nullptr;
    ThemedLabel *m_shownText = nullptr;
    ActivitySpinner *m_summarySpinner = nullptr;
    QLabel *m_summaryStatus = nullptr;

    DiskPermissionAction *m_diskAccess = nullptr;
    BorderedButton *m_appManagement = nullptr;
    QWidget *m_banner = nullptr;
    ThemedLabel *m_bannerText = nullptr;
    LinearProgressBar *m_bannerBar = nullptr;

    QStackedWidget *m_panes = nullptr;
    EmptyEngineCard *m_engineCard = nullptr;
    AppsUninstallPane *m_uninstall = nullptr;
    AppsUpdatesPane *m_updates = nullptr;
    AppsStartupPane *m_startup = nullptr;
};

} // namespace kelvo
