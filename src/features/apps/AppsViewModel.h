#pragma once

#include "core/cli/MoleUninstallSession.h"
#include "core/models/SoftwareApp.h"
#include "core/models/StartupItem.h"
#include "core/services/StartupToolLimits.h"
#include "platform/LoginItemService.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace kelvo {

class UpdateChecker;

// The Apps screen's state and actions, shared by its three panes. Lives on the GUI thread and
// is held by std::shared_ptr: work in flight (a preview, a removal, a startup scan) holds it
// too, so it ends, and is logged, after its screen is gone. Every change of a published field
// emits changed().
//
// Uninstall pane: refreshUninstall() loads the engine's app list into apps() (count in
// status(): "N apps"); the view writes selected(), permanent() and withPersonalData() through
// their setters and calls selectionChanged() after each change, which (after a short settle)
// runs the engine's dry run and approves the engine when the plan names exactly the selection;
// canUninstall() then enables the removal button, actionHint() is the line under it, and
// uninstall() removes the apps after asking the removal alert. removalStage() is the progress
// line; refreshCount() rises after each removal's list refresh.
//
// Startup pane: refreshStartup(), chooseLoginApp(), inspectRegistrations() and
// changeStartup(on, item) (no item: Kelvo's own login item) share one lock, startupBusy();
// their outcome is startupStatus().
class AppsViewModel : public QObject, public std::enable_shared_from_this<AppsViewModel>
{
    Q_OBJECT

public:
    enum class Pane { Uninstall, Updates, Startup };
    // "uninstall", "updates", "startup".
    static QString rawValue(Pane pane);
    static std::optional<Pane> paneFromRawValue(const QString &raw);

    // The warning alert before a removal; "Cancel" comes first, the second button proceeds.
    struct RemovalAlert
    {
        QString message;
        QString informativeText;
        QStringList buttons;
    };
    // Shows the alert; true only when its second button closed it.
    using ShowAlert = std::function<bool(const RemovalAlert &)>;
    // Asked while the engine waits at its prompt, with the apps, `permanent` and
    // `withPersonalData` the removal started with; true lets the engine proceed.
    using ConfirmRemoval =
        std::function<bool(const QList<SoftwareApp> &apps, bool permanent, bool withPersonalData)>;
    // Lets the user pick an app bundle to add to the startup list; nothing when cancelled.
    using ChooseApp = std::function<std::optional<QString>()>;

    // Reads Kelvo's own login-item status once; starts no work.
    static std::shared_ptr<AppsViewModel> create(ShowAlert alert = {});
    ~AppsViewModel() override;

    void setRemovalAlert(ShowAlert alert) { m_alert = std::move(alert); }
    void setAppChooser(ChooseApp chooser) { m_chooseApp = std::move(chooser); }

    // --- fields ---
    Pane pane() const { return m_pane; }
    void setPane(Pane pane);
    // The engine's apps without Kelvo's own bundles, in the engine's order.
    const QList<SoftwareApp> &apps() const { return m_apps; }
    // Keys (key()) of the selected apps.
    const QSet<QString> &selected() const { return m_selected; }
    void setSelected(const QSet<QString> &keys);
    const QString &dryRunText() const { return m_dryRunText; }
    const QStringList &leftovers() const { return m_leftovers; }
    bool withPersonalData() const { return m_withPersonalData; }
    void setWithPersonalData(bool on);
    bool permanent() const { return m_permanent; }
    void setPermanent(bool on);
    bool previewBusy() const { return m_previewBusy; }
    const QString &previewError() const { return m_previewError; }
    int refreshCount() const { return m_refreshCount; }
    const std::optional<QString> &removalStage() const { return m_removalStage; }
    bool isLoading() const { return m_isLoading; }
    const QString &status() const { return m_status; }
    // The screen clears the status line when the user comes back to the uninstall pane.
    void setStatus(const QString &status);
    const QList<StartupItem> &startupItems() const { return m_startupItems; }
    bool startupBusy() const { return m_startupBusy; }
    const QString &startupStatus() const { return m_startupStatus; }
    LoginItemService::Status kelvoLogin() const { return m_kelvoLogin; }
    UpdateChecker &updates() const { return m_updates; }

    // An app's identity within the screen: its path, else its uninstall name, else its name.
    static QString key(const SoftwareApp &app);
    // The name the engine knows it by: its uninstall name, else its name.
    static QString engineName(const SoftwareApp &app);

    // The apps of apps() whose key is selected, in list order.
    QList<SoftwareApp> selectedApps() const;

    // --- uninstall ---
    // Reloads the app list unless a load or a removal runs; the future ends with the load.
    QFuture<void> refreshUninstall();

    // Forgets the preview: any result still on its way is dropped.
    void resetPreview();
    // Starts a new preview of the selection and options (after the settle delay).
    void selectionChanged();
    // Whether the dry-run text names exactly these apps, by their bundle paths.
    static bool matches(const QString &text, const QList<SoftwareApp> &apps);
    bool canUninstall() const;
    QString actionHint() const;

    // The alert uninstall() shows for these apps and options.
    static RemovalAlert removalAlert(const QList<SoftwareApp> &apps, bool permanent,
                                     bool withPersonalData);
    // performRemoval with the removal alert as its confirmation.
    QFuture<void> uninstall();
    // Removes the selection through the engine's interactive session; `confirm` is asked
    // only when nothing changed since the preview.
    QFuture<void> performRemoval(ConfirmRemoval confirm);

    // --- startup ---
    // Rescans the startup list (merged with the last full scan's records) and re-reads
    // Kelvo's own login item; returns at once while a startup operation runs.
    QFuture<void> refreshStartup();
    // Asks for an app and lists it as a login app that is switched off, then rescans.
    QFuture<void> chooseLoginApp();
    // Reads the system's background-task registrations, keeps them for every later rescan,
    // then rescans. A failure keeps the records of the last full scan.
    QFuture<void> inspectRegistrations();
    // Switches a listed item, or Kelvo's own login item when there is none, then rescans.
    // Dropped while another startup operation runs.
    QFuture<void> changeStartup(bool allowed, const std::optional<StartupItem> &item);

    // --- seams for tests ---
    void setSettleDelay(std::chrono::milliseconds delay) { m_settle = delay; }
    void setRemovalLimits(const MoleCLI::UninstallLimits &limits) { m_removalLimits = limits; }
    void setStartupToolLimits(const StartupToolLimits &limits) { m_toolLimits = limits; }

signals:
    void changed();

private:
    explicit AppsViewModel(ShowAlert alert);

    // The load itself; true when the list came.
    QFuture<bool> reloadApps();
    void startPreview(qint64 revision, const QStringList &names, bool withData, bool permanent,
                      const QList<SoftwareApp> &apps);
    bool guardRemoval(qint64 revision, const QList<SoftwareApp> &apps, bool withData,
                      bool permanent, const ConfirmRemoval &confirm);
    QFuture<void> finishRemoval(const QList<SoftwareApp> &apps,
                                const std::optional<QString> &message);
    // Ends a startup operation with a rescan.
    QFuture<void> endStartupOperation();

    Pane m_pane = Pane::Uninstall;
    QList<SoftwareApp> m_apps;
    QSet<QString> m_selected;
    QString m_dryRunText;
    QStringList m_leftovers;
    bool m_withPersonalData = false;
    bool m_permanent = false;
    bool m_previewBusy = false;
    QString m_previewError;
    qint64 m_revision = 0;
    std::optional<QString> m_approvedEngine;
    int m_refreshCount = 0;
    std::optional<QString> m_removalStage;
    bool m_isLoading = false;
    QString m_status;
    QList<StartupItem> m_startupItems;
    bool m_startupBusy = false;
    QString m_startupStatus;
    LoginItemService::Status m_kelvoLogin;
    UpdateChecker &m_updates;
    QList<StartupItem> m_detailed;

    ShowAlert m_alert;
    ChooseApp m_chooseApp;
    std::chrono::milliseconds m_settle{240};
    MoleCLI::UninstallLimits m_removalLimits;
    StartupToolLimits m_toolLimits;
};

} // namespace kelvo
