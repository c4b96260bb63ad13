/*
 * Drives app removal and login-item changes as chains of futures whose results are written back on
 * the object's own thread. A removal moves from selectionChanged() through startPreview() and
 * matches() to an approved engine, then through performRemoval() and guardRemoval() to
 * finishRemoval(), which reloads the list to see what is really gone. m_revision ties each preview
 * to the selection it was made for: a result carrying an older number is dropped. m_isLoading and
 * m_startupBusy work as two separate locks, so a list load or removal and a startup operation can
 * overlap, but neither can overlap its own kind. Continuations capture a shared pointer to the
 * object, which keeps it alive until they have run.
 */
#include "features/apps/AppsViewModel.h"

#include "core/Concurrency.h"
#include "core/cli/CLIError.h"
#include "core/cli/EngineDisplay.h"
#include "core/cli/FailureText.h"
#include "core/cli/MoleCLI.h"
#include "core/models/TextLines.h"
#include "core/safety/OperationLogStore.h"
#include "core/services/AppLeftoverScanner.h"
#include "core/services/BackgroundItemsScanner.h"
#include "core/services/StartupBackgroundToggle.h"
#include "core/services/UpdateChecker.h"

#include <QFileInfo>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

namespace kelvo {
namespace {

// Both texts end up in m_previewError, and a non-empty m_previewError is enough to keep
// canUninstall() false.
const QString kAmbiguous = QStringLiteral("This selection is ambiguous. Review one app at a time.");
const QString kUnverified =
    QStringLiteral("Kelvo couldn’t verify the exact selection. Uninstall is blocked.");

// The future's value; its failure is rethrown, and a future cancelled without one counts as
// cancelled.
template <typename T> T resultOf(QFuture<T> &future)
{
    future.waitForFinished(); // throws the stored failure
    // A cancelled future can finish with no exception and no value, and result() must not be
    // called on it then.
    if (future.resultCount() == 0) {
        throw CLIError::cancelled();
    }
    return future.result();
}

// An app without a bundle id does not count as Kelvo's own and stays in the list. The comparison
// is exact, including case.
bool ownBundle(const SoftwareApp &app)
{
    static const QSet<QString> own = {QStringLiteral("app.kelvo.mac"),
                                      QStringLiteral("app.kelvo.mac.preview"),
                                      QStringLiteral("app.kelvo.mac.owner")};
    return app.bundle_id && own.contains(*app.bundle_id);
}

QString names(const QList<SoftwareApp> &apps)
{
    QStringList list;
    for (const SoftwareApp &app : apps) {
        list << app.name;
    }
    return list.join(QStringLiteral(", "));
}

// What a dry run came back with, leftovers looked up off the GUI thread.
struct Preview
{
    // Kept whole because its engine field, not just the output, is needed later: it becomes
    // m_approvedEngine when the plan matches.
    MoleCLI::EngineOutput run;
    QString text; // without escape sequences
    QStringList leftovers;
};

} // namespace

QString AppsViewModel::rawValue(Pane pane)
{
    switch (pane) {
    case Pane::Uninstall:
        return QStringLiteral("uninstall");
    case Pane::Updates:
        return QStringLiteral("updates");
    case Pane::Startup:
        return QStringLiteral("startup");
    }
    // Reached only by a value outside the enum. A new pane needs a case above and an entry in the
    // list in paneFromRawValue().
    return QString();
}

std::optional<AppsViewModel::Pane> AppsViewModel::paneFromRawValue(const QString &raw)
{
    // Searches through rawValue() itself, so the two directions cannot disagree. Matching is
    // case-sensitive, and an unknown text gives nullopt.
    for (const Pane pane : {Pane::Uninstall, Pane::Updates, Pane::Startup}) {
        if (rawValue(pane) == raw) {
            return pane;
        }
    }
    return std::nullopt;
}

std::shared_ptr<AppsViewModel> AppsViewModel::create(ShowAlert alert)
{
    // The constructor is private, so make_shared cannot reach it. The object must be owned by a
    // shared_ptr from the start, because the methods that start work call shared_from_this().
    return std::shared_ptr<AppsViewModel>(new AppsViewModel(std::move(alert)));
}

AppsViewModel::AppsViewModel(ShowAlert alert)
    : m_kelvoLogin(LoginItemService::mainApp().status()), m_updates(UpdateChecker::shared()),
      m_alert(std::move(alert))
{
}

AppsViewModel::~AppsViewModel() = default;

void AppsViewModel::setPane(Pane pane)
{
    // Like the setters below, emits only on a real change, so a view that writes the same value
    // back while handling changed() does not loop.
    if (m_pane != pane) {
        m_pane = pane;
        emit changed();
    }
}

void AppsViewModel::setStatus(const QString &status)
{
    if (m_status != status) {
        m_status = status;
        emit changed();
    }
}

// Stores the keys and nothing more: the preview and its approval still belong to the earlier
// selection until selectionChanged() runs. The same holds for the two option setters below.
void AppsViewModel::setSelected(const QSet<QString> &keys)
{
    if (m_selected != keys) {
        m_selected = keys;
        emit changed();
    }
}

void AppsViewModel::setWithPersonalData(bool on)
{
    if (m_withPersonalData != on) {
        m_withPersonalData = on;
        emit changed();
    }
}

void AppsViewModel::setPermanent(bool on)
{
    if (m_permanent != on) {
        m_permanent = on;
        emit changed();
    }
}

QString AppsViewModel::key(const SoftwareApp &app)
{
    return app.id();
}

QString AppsViewModel::engineName(const SoftwareApp &app)
{
    // An uninstall name that is present but empty is used as it is, not replaced by the display
    // name; selectionChanged() then refuses the selection through acceptsAppNames().
    return app.uninstall_name.value_or(app.name);
}

QList<SoftwareApp> AppsViewModel::selectedApps() const
{
    QList<SoftwareApp> chosen;
    // Walks the list rather than the set, because a QSet has no stable order and guardRemoval()
    // compares two of these results with !=. Keys that match no listed app simply drop out.
    for (const SoftwareApp &app : m_apps) {
        if (m_selected.contains(key(app))) {
            chosen << app;
        }
    }
    return chosen;
}

// --- the list ---

QFuture<void> AppsViewModel::refreshUninstall()
{
    // A removal holds the same flag, so a refresh cannot clear the list and selection underneath
    // it.
    if (m_isLoading) {
        return QtFuture::makeReadyFuture();
    }
    m_isLoading = true;
    emit changed();
    auto self = shared_from_this();
    // The bool can be ignored here: reloadApps() turns a failed listing into a status text and
    // false instead of an exception, so this continuation still runs and releases the lock.
    return reloadApps().then(this, [self](bool) {
        self->m_isLoading = false;
        emit self->changed();
    });
}

// Leaves m_isLoading alone: refreshUninstall() and finishRemoval() call it with the flag already
// set and clear it themselves. List, selection and options are emptied before the engine is asked,
// so a failed listing leaves an empty list rather than an outdated one.
QFuture<bool> AppsViewModel::reloadApps()
{
    m_status = QStringLiteral("Listing apps…");
    m_apps.clear();
    m_selected.clear();
    resetPreview();
    m_permanent = false;
    m_withPersonalData = false;
    m_leftovers.clear();
    emit changed();

    auto self = shared_from_this();
    return MoleCLI::uninstallList().then(this, [self](QFuture<QList<SoftwareApp>> listed) {
        QList<SoftwareApp> apps;
        try {
            apps = resultOf(listed);
        } catch (...) {
            self->m_status = describeFailure(std::current_exception());
            emit self->changed();
            return false;
        }
        // Kelvo's bundles go before the count is taken: 12 listed apps with Kelvo among them read
        // "11 apps". An app filtered here can never be selected for removal.
        apps.removeIf(ownBundle);
        self->m_apps = apps;
        self->m_status = QString::number(apps.size()) + QStringLiteral(" apps");
        emit self->changed();
        return true;
    });
}

// --- the preview ---

void AppsViewModel::resetPreview()
{
    ++m_revision; // a sleeping or running preview sees it and writes nothing
    m_previewBusy = false;
    m_dryRunText.clear();
    m_previewError.clear();
    // Without an approved engine canUninstall() is false, so every change of selection or options
    // that goes through here needs a new dry run before a removal can start.
    m_approvedEngine.reset();
    m_leftovers.clear();
    emit changed();
}

void AppsViewModel::selectionChanged()
{
    // Runs even when the selection is now empty, so the old plan and its approval disappear with
    // the last deselected app.
    resetPreview();
    const QList<SoftwareApp> apps = selectedApps();
    if (apps.isEmpty()) {
        return;
    }
    QStringList engineNames;
    for (const SoftwareApp &app : apps) {
        engineNames << engineName(app);
    }
    // The bridge's own rule (no empty name, no option, no control character) and no name
    // twice: each name must stand for exactly one reviewed app.
    const QSet<QString> distinct(engineNames.cbegin(), engineNames.cend());
    // Two selected apps that share the engine name "Notes" give a set of 1 against a list of 2,
    // and the selection is refused before any dry run starts.
    if (!MoleCLI::acceptsAppNames(engineNames) || distinct.size() != engineNames.size()) {
        m_previewError = kAmbiguous;
        emit changed();
        return;
    }
    // Read after resetPreview() raised it, so this number belongs to this change alone. The
    // options are copied for the same reason: the dry run must use what was set now, not what is
    // set when the timer fires.
    const qint64 revision = m_revision;
    const bool withData = m_withPersonalData;
    const bool permanent = m_permanent;
    m_previewBusy = true;
    emit changed();

    // Quick series of changes collapse: only the last one's settle ends with a dry run.
    auto self = shared_from_this();
    // Three quick changes that raise the revision to 5, 6 and 7 start three timers, but when they
    // fire m_revision is 7 and only the last one calls startPreview().
    QTimer::singleShot(m_settle, this, [self, revision, engineNames, withData, permanent, apps] {
        if (revision == self->m_revision) {
            self->startPreview(revision, engineNames, withData, permanent, apps);
        }
    });
}

// The first continuation takes a plain value, so it is skipped when the dry run fails; the second
// takes the future itself, so it runs either way and can turn the failure into m_previewError.
void AppsViewModel::startPreview(qint64 revision, const QStringList &names, bool withData,
                                 bool permanent, const QList<SoftwareApp> &apps)
{
    auto self = shared_from_this();
    MoleCLI::uninstallDryRunWithEngine(names, withData, permanent)
        .then(pools::utility(),
              [apps](const MoleCLI::EngineOutput &run) {
                  // Escape sequences are removed before the text is stored, since matches()
                  // compares whole lines and a colour code inside one would break the comparison.
                  Preview preview{run, EngineDisplay::stripEscapeCodes(run.output), {}};
                  for (const SoftwareApp &app : apps) {
                      preview.leftovers += AppLeftoverScanner::leftovers(app);
                  }
                  return preview;
              })
        .then(this, [self, revision, apps](QFuture<Preview> finished) {
            // Must come before any write. The busy flag is left alone too, because by now it may
            // belong to a newer preview.
            if (revision != self->m_revision) {
                return; // the user moved on
            }
            try {
                const Preview preview = resultOf(finished);
                // Text and leftovers are published even when the plan does not match, so the user
                // can read what the engine answered; only the approval depends on matches().
                self->m_dryRunText = preview.text;
                self->m_leftovers = preview.leftovers;
                if (matches(preview.text, apps)) {
                    // Approved for the very engine that produced this plan.
                    self->m_approvedEngine = preview.run.engine;
                } else {
                    self->m_previewError = kUnverified;
                }
            } catch (...) {
                self->m_previewError = describeFailure(std::current_exception());
            }
            self->m_previewBusy = false;
            emit self->changed();
        });
}

// Gate between a dry run and the removal button, so any doubt gives false. The count rules out an
// extra app and the path test rules out a wrong one: for two selected apps the text must report 2
// matches and list both bundle paths.
bool AppsViewModel::matches(const QString &text, const QList<SoftwareApp> &apps)
{
    if (apps.isEmpty()) {
        return false;
    }
    // The word before the number matters: a text with "Matched 12 app(s):" does not contain
    // "Matched 2 app(s):".
    if (!text.contains(QStringLiteral("Matched %1 app(s):").arg(apps.size()))) {
        return false;
    }
    // The engine released today writes "Uninstall dry run complete".
    if (!text.contains(QLatin1String("Dry run complete"), Qt::CaseInsensitive)) {
        return false;
    }
    const QString opening = QStringLiteral("Files to be removed:");
    const qsizetype start = text.indexOf(opening);
    if (start < 0) {
        return false;
    }
    // Only what follows the heading counts; a path mentioned earlier in the text does not prove
    // that it will be removed.
    QString block = text.mid(start + opening.size());
    const qsizetype kept = block.indexOf(QLatin1String("Personal data kept:"));
    if (kept >= 0) {
        // Paths under this heading stay on disk, so they must not pass for removed ones. Without
        // the heading the block runs to the end of the text.
        block.truncate(kept);
    }
    QStringList lines;
    for (const QString &line : TextLines::split(block)) {
        lines << TextLines::trimmed(line);
    }
    const QString check = QStringLiteral("✓ ");
    for (const SoftwareApp &app : apps) {
        // An app with no path, a relative path or one not ending in ".app" cannot be identified
        // for certain, so the whole selection fails.
        if (!app.path || !app.path->startsWith(QLatin1Char('/')) ||
            !app.path->endsWith(QLatin1String(".app"))) {
            return false;
        }
        const QString named = check + *app.path;
        // The line must end after the path or go on with a space and a comma. For
        // "/Applications/A.app", a line naming "/Applications/A.app/Contents/B.app" is therefore
        // no match, as a bare prefix test would have it.
        const bool listed = std::any_of(lines.cbegin(), lines.cend(), [&](const QString &line) {
            return line == named || line.startsWith(named + QStringLiteral(" ,"));
        });
        if (!listed) {
            return false;
        }
    }
    return true;
}

bool AppsViewModel::canUninstall() const
{
    // m_approvedEngine is set only after matches() accepted a plan, and resetPreview() clears it,
    // so its presence stands for a reviewed selection.
    return !m_isLoading && !m_previewBusy && !m_selected.isEmpty() && m_approvedEngine &&
           m_previewError.isEmpty();
}

QString AppsViewModel::actionHint() const
{
    // The order matters: with nothing selected no preview is needed, and a running preview must be
    // reported before canUninstall(), which is false in both cases. What remains is mostly a
    // preview that failed or did not match.
    if (m_selected.isEmpty()) {
        return QStringLiteral("Select an app to review its files.");
    }
    if (m_previewBusy) {
        return QStringLiteral("Preparing the removal plan…");
    }
    if (canUninstall()) {
        return QStringLiteral("Confirm removal here in Kelvo.");
    }
    return QStringLiteral("Refresh the preview to verify the selection.");
}

// --- the removal ---

AppsViewModel::RemovalAlert AppsViewModel::removalAlert(const QList<SoftwareApp> &apps,
                                                        bool permanent, bool withPersonalData)
{
    QStringList lines{permanent ? QStringLiteral("Cannot be undone.")
                                : QStringLiteral("Apps will move to Trash."),
                      withPersonalData ? QStringLiteral("Includes personal data listed in Preview.")
                                       : QStringLiteral("Personal data kept as shown in Preview.")};
    for (const SoftwareApp &app : apps) {
        // An app without a path adds no line.
        if (app.path) {
            lines << *app.path;
        }
    }
    // The button order is part of the contract: ShowAlert returns true only for the second button,
    // so the destructive choice must stay there.
    return {permanent ? QStringLiteral("Permanently delete selected apps?")
                      : QStringLiteral("Move selected apps to Trash?"),
            lines.join(QLatin1Char('\n')),
            {QStringLiteral("Cancel"),
             permanent ? QStringLiteral("Delete permanently") : QStringLiteral("Uninstall")}};
}

QFuture<void> AppsViewModel::uninstall()
{
    auto self = shared_from_this();
    return performRemoval([self](const QList<SoftwareApp> &apps, bool permanent, bool withData) {
        // With no alert installed the answer is false, so a removal is never confirmed by default.
        return self->m_alert && self->m_alert(removalAlert(apps, permanent, withData));
    });
}

QFuture<void> AppsViewModel::performRemoval(ConfirmRemoval confirm)
{
    if (!canUninstall() || !m_approvedEngine) {
        return QtFuture::makeReadyFuture();
    }
    // Everything the removal depends on is copied now, since the user can still change the
    // selection or options while the session starts; guardRemoval() compares these copies with the
    // live values.
    const QList<SoftwareApp> apps = selectedApps();
    const qint64 revision = m_revision;
    const bool withData = m_withPersonalData;
    const bool permanent = m_permanent;
    // The engine that produced the reviewed plan is handed on along with the plan's text, rather
    // than looked up again here.
    const QString engine = *m_approvedEngine;
    const QString preview = m_dryRunText;
    QStringList engineNames;
    for (const SoftwareApp &app : apps) {
        engineNames << engineName(app);
    }
    // Also makes canUninstall() false, so a second call returns at once while this one runs.
    m_isLoading = true;
    m_removalStage = QStringLiteral("Checking the removal plan…");
    emit changed();

    auto self = shared_from_this();
    MoleCLI::ConfirmRemoval guard = [self, revision, apps, withData, permanent, confirm] {
        return self->guardRemoval(revision, apps, withData, permanent, confirm);
    };
    // The continuation itself returns a future, and unwrap() flattens the two: the caller's future
    // ends after the list has been reloaded, not when the engine stops.
    return MoleCLI::uninstall(engine, engineNames, withData, permanent, preview, std::move(guard),
                              m_removalLimits)
        .then(this,
              [self, apps](QFuture<bool> finished) {
                  std::optional<QString> message;
                  try {
                      if (!resultOf(finished)) {
                          // Declined or refused: nothing was removed, so nothing to reload.
                          self->m_status = QStringLiteral("Uninstall cancelled.");
                          self->m_isLoading = false;
                          self->m_removalStage.reset();
                          emit self->changed();
                          return QtFuture::makeReadyFuture();
                      }
                  } catch (...) {
                      // A failure does not end the chain here. Some apps may already be gone, so
                      // finishRemoval() still reloads the list and then reports this message.
                      message = describeFailure(std::current_exception());
                  }
                  return self->finishRemoval(apps, message);
              })
        .unwrap();
}

// Last check before the engine proceeds: first that selection, options and revision are still
// those the removal started with, then the user's answer. Stale state returns false without the
// question being asked.
bool AppsViewModel::guardRemoval(qint64 revision, const QList<SoftwareApp> &apps, bool withData,
                                 bool permanent, const ConfirmRemoval &confirm)
{
    // The engine lookup is checked by the session on its worker just before it asks, so the
    // GUI thread never waits on a search.
    if (revision != m_revision || selectedApps() != apps || m_withPersonalData != withData ||
        m_permanent != permanent) {
        return false;
    }
    // The revision is compared again because events may be handled while the question is open; a
    // resetPreview() in that time makes the given answer void.
    if (!confirm || !confirm(apps, permanent, withData) || revision != m_revision) {
        return false;
    }
    // One app gives "Uninstalling 1 selected app…", three give "Uninstalling 3 selected apps…".
    const qsizetype count = apps.size();
    m_removalStage = QStringLiteral("Uninstalling %1 selected app%2…")
                         .arg(count)
                         .arg(count == 1 ? QString() : QStringLiteral("s"));
    emit changed();
    return true;
}

QFuture<void> AppsViewModel::finishRemoval(const QList<SoftwareApp> &apps,
                                           const std::optional<QString> &message)
{
    m_removalStage = QStringLiteral("Refreshing installed apps…");
    emit changed();
    auto self = shared_from_this();
    // The removed apps and the message travel in the capture, because reloadApps() clears the
    // selection and overwrites m_status.
    return reloadApps().then(this, [self, apps, message](bool listed) {
        // Raised even when the listing failed, so it counts finished attempts, not successful
        // ones.
        ++self->m_refreshCount;
        const auto end = [&] {
            self->m_isLoading = false;
            self->m_removalStage.reset();
            emit self->changed();
        };
        if (!listed) {
            // reloadApps() has just put its failure text into m_status, so the prefix goes in
            // front of it. Without a list the outcome cannot be judged, hence the early return.
            self->m_status = QStringLiteral("Could not refresh installed apps. ") + self->m_status;
            end();
            return;
        }
        QList<SoftwareApp> remaining;
        for (const SoftwareApp &app : apps) {
            const bool listedAgain =
                std::any_of(self->m_apps.cbegin(), self->m_apps.cend(),
                            [&](const SoftwareApp &now) { return key(now) == key(app); });
            // Either sign is enough: an app that has left the engine's list but whose bundle is
            // still on disk counts as still installed.
            if (listedAgain || (app.path && QFileInfo::exists(*app.path))) {
                remaining << app;
            }
        }
        // A stored failure takes precedence over the comparison, and "Uninstalled" is claimed only
        // when there was no failure and no app remains.
        if (message) {
            self->m_status = QStringLiteral("Uninstall stopped. ") + *message;
        } else if (!remaining.isEmpty()) {
            self->m_status = QStringLiteral("Still installed: ") + names(remaining);
        } else {
            self->m_status = QStringLiteral("Uninstalled ") + names(apps);
        }
        // Logs the status line as just set, cut to 200 characters, so a long list of names or a
        // long error stays bounded.
        OperationLogStore::shared().log(QStringLiteral("uninstall"),
                                        TextLines::prefixCharacters(self->m_status, 200));
        end();
    });
}

// --- startup ---

QFuture<void> AppsViewModel::refreshStartup()
{
    if (m_startupBusy) {
        return QtFuture::makeReadyFuture();
    }
    m_startupBusy = true;
    m_kelvoLogin = LoginItemService::mainApp().status();
    emit changed();
    auto self = shared_from_this();
    return BackgroundItemsScanner::scanStartupApps(m_toolLimits)
        .then(pools::utility(),
              [detailed = m_detailed](const QList<StartupItem> &scan) {
                  // The merge looks at the file system: not on the GUI thread.
                  return BackgroundItemsScanner::merge(scan, detailed);
              })
        .then(this, [self](QFuture<QList<StartupItem>> merged) {
            // A failed scan changes nothing but the lock: the items of the last good one stay on
            // screen.
            if (succeeded(merged)) {
                self->m_startupItems = merged.result();
            }
            self->m_startupBusy = false;
            emit self->changed();
        });
}

QFuture<void> AppsViewModel::chooseLoginApp()
{
    // A missing chooser is treated like a cancelled one: no status text and no rescan.
    const std::optional<QString> chosen = m_chooseApp ? m_chooseApp() : std::nullopt;
    if (!chosen) {
        return QtFuture::makeReadyFuture();
    }
    try {
        BackgroundItemsScanner::rememberLoginApp(*chosen);
    } catch (...) {
        m_startupStatus = describeFailure(std::current_exception());
        emit changed();
        return QtFuture::makeReadyFuture();
    }
    // This text outlives the rescan, since refreshStartup() does not touch m_startupStatus.
    m_startupStatus = QStringLiteral("Added to the list. Turn the switch on to launch at login.");
    emit changed();
    return refreshStartup();
}

QFuture<void> AppsViewModel::inspectRegistrations()
{
    if (m_startupBusy) {
        return QtFuture::makeReadyFuture();
    }
    m_startupBusy = true;
    m_startupStatus = QStringLiteral("Reading macOS registrations…");
    emit changed();
    auto self = shared_from_this();
    return BackgroundItemsScanner::detailedItems(m_toolLimits)
        .then(this,
              [self](QFuture<QList<StartupItem>> report) {
                  if (succeeded(report)) {
                      // Stored before endStartupOperation() so that the rescan it starts already
                      // merges the new records.
                      self->m_detailed = report.result();
                      self->m_startupStatus =
                          QStringLiteral("Scan complete. macOS-managed entries are a snapshot.");
                  } else {
                      // The records of an earlier full scan stay.
                      self->m_startupStatus = QStringLiteral(
                          "Full scan unavailable. You can retry or open Login Items Settings.");
                  }
                  return self->endStartupOperation();
              })
        .unwrap();
}

// Both branches yield a future of the status text to show, so success, failure and the closing
// rescan are handled once at the end.
QFuture<void> AppsViewModel::changeStartup(bool allowed, const std::optional<StartupItem> &item)
{
    if (m_startupBusy) {
        return QtFuture::makeReadyFuture();
    }
    m_startupBusy = true;
    m_startupStatus.clear();
    emit changed();
    auto self = shared_from_this();
    QFuture<QString> outcome;
    if (item) {
        // This step takes no argument and is skipped when the switch fails; the exception passes
        // on to the last continuation, which shows it.
        outcome = StartupBackgroundToggle::setAllowed(allowed, *item, m_toolLimits).then([] {
            return QStringLiteral("Saved for the next login. Running apps are unchanged.");
        });
    } else {
        // The entry is written with an fsync: off the GUI thread.
        outcome = QtConcurrent::run(pools::utility(), [allowed] {
            LoginItemService &login = LoginItemService::mainApp();
            if (allowed) {
                login.registerItem();
            } else {
                login.unregisterItem();
            }
            // Read after the change, because a registration can succeed and still wait for the
            // user's approval in the system settings.
            return login.status() == LoginItemService::Status::RequiresApproval
                       ? QStringLiteral("Approve Kelvo in Login Items.")
                       : QStringLiteral("Kelvo login preference updated.");
        });
    }
    return outcome
        .then(this,
              [self](QFuture<QString> finished) {
                  try {
                      self->m_startupStatus = resultOf(finished);
                  } catch (...) {
                      self->m_startupStatus = describeFailure(std::current_exception());
                  }
                  // Rescans after a failure too, so the switches return to the state the system
                  // reports rather than the one requested.
                  return self->endStartupOperation();
              })
        .unwrap();
}

QFuture<void> AppsViewModel::endStartupOperation()
{
    // Must be cleared before the call below: refreshStartup() takes the same lock and would return
    // without scanning while it is set.
    m_startupBusy = false;
    emit changed();
    return refreshStartup();
}

} // namespace kelvo
