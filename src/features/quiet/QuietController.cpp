/*
 * Holds the chosen tweaks and runs them as one guarded operation, either applying or restoring.
 * perform() asks first, then obtains any profile, writes the preferences, saves and opens the
 * profile and, after a pause, brings up Device Management. The busy flag spans the whole run,
 * including the question and the pause, and turns further calls away. Progress and errors reach
 * the screen through the status text and changed(). Log, file system and pause come in as
 * services, so they can be replaced.
 */
#include "features/quiet/QuietController.h"

#include "core/safety/OperationLogStore.h"
#include "core/services/MacPreferences.h"
#include "core/services/QuietAICatalog.h"
#include "core/services/QuietEngine.h"
#include "platform/AppResources.h"
#include "platform/FoundationError.h"
#include "platform/Workspace.h"

#include <QFileInfo>
#include <QPromise>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace kelvo {
namespace {

// An already finished future for runs that end before they begin, so callers can wait on the
// result in the same way every time.
QFuture<void> over()
{
    return QtFuture::makeReadyFuture();
}

bool holdsRestriction(const QList<QuietTweak> &items)
{
    return std::any_of(items.cbegin(), items.cend(),
                       [](const QuietTweak &tweak) { return tweak.isRestriction(); });
}

} // namespace

QuietController::Services QuietController::sharedServices()
{
    Services services;
    // A function rather than a reference, so the shared log is not fetched until something is
    // logged.
    services.operationLog = []() -> OperationLogStore & { return OperationLogStore::shared(); };
    services.fileSystem = &FileSystem::system();
    services.pause = [](QObject *context, std::function<void()> done) {
        // The timer is tied to the context object: if that is destroyed first, the callback is
        // never run.
        QTimer::singleShot(1000, Qt::PreciseTimer, context, std::move(done));
    };
    return services;
}

QuietController &QuietController::shared()
{
    // Never destroyed: a run may still be pausing while the app shuts down.
    static QuietController *controller =
        new QuietController(QuietTweaks(std::make_shared<MacPreferences>()));
    return *controller;
}

QuietController::QuietController(QuietTweaks storage, Services services, QObject *parent)
    : QObject(parent), m_selected(QuietAICatalog::presetIDs(QuietPreset::Recommended)),
      m_storage(std::move(storage)), m_services(std::move(services))
{
    // Gaps are filled one by one, so a caller may pass a single service of its own and get the
    // defaults for the others.
    const Services defaults = sharedServices();
    if (!m_services.operationLog) {
        m_services.operationLog = defaults.operationLog;
    }
    if (!m_services.fileSystem) {
        m_services.fileSystem = defaults.fileSystem;
    }
    if (!m_services.pause) {
        m_services.pause = defaults.pause;
    }
}

void QuietController::setSelected(const QSet<QString> &keys)
{
    if (keys == m_selected) {
        return;
    }
    m_selected = keys;
    emit changed();
}

void QuietController::setChosen(const QString &key, bool chosen)
{
    // Works on a copy and hands it to setSelected(), so choosing a key that is already chosen
    // emits nothing.
    QSet<QString> keys = m_selected;
    if (chosen) {
        keys.insert(key);
    } else {
        keys.remove(key);
    }
    setSelected(keys);
}

void QuietController::setIncludeProfile(bool include)
{
    if (include == m_includeProfile) {
        return;
    }
    m_includeProfile = include;
    emit changed();
}

// Follows the catalogue's order, because a QSet has no dependable one. A restriction needs both
// its key and the profile switch: with one plain tweak and one restriction chosen and the switch
// off, the list holds one item.
QList<QuietTweak> QuietController::items() const
{
    QList<QuietTweak> items;
    for (const QuietTweak &tweak : QuietAICatalog::tweaks()) {
        if (m_selected.contains(tweak.key) && (!tweak.isRestriction() || m_includeProfile)) {
            items << tweak;
        }
    }
    return items;
}

// Looks at the selection alone, unlike items(), so it is true even while the profile switch keeps
// the restrictions out.
bool QuietController::selectedRestrictions() const
{
    const QList<QuietTweak> &all = QuietAICatalog::tweaks();
    return std::any_of(all.cbegin(), all.cend(), [this](const QuietTweak &tweak) {
        return tweak.isRestriction() && m_selected.contains(tweak.key);
    });
}

void QuietController::setStatus(const QString &status)
{
    if (status == m_status) {
        return;
    }
    m_status = status;
    emit changed();
}

void QuietController::setBusy(bool busy)
{
    if (busy == m_busy) {
        return;
    }
    m_busy = busy;
    emit changed();
}

// The profile is placed in the same folder as the file the preference storage uses.
QString QuietController::profilePath() const
{
    return QFileInfo(m_storage.url()).absolutePath() + QLatin1Char('/') + kProfileFileName;
}

void QuietController::openDeviceManagement()
{
    // The panes are tried in their listed order until one is accepted; the status changes only
    // when none is.
    for (const QString &pane : kDeviceManagementPanes) {
        const QUrl url(QStringLiteral("x-apple.systempreferences:") + pane);
        if (url.isValid() && Workspace::shared().openUrl(url)) {
            return;
        }
    }
    setStatus(kNoPaneStatus);
}

QuietController::Question QuietController::question(bool undo, const QList<QuietTweak> &items)
{
    const QStringList buttons{QStringLiteral("Cancel"), QStringLiteral("Continue")};
    if (undo) {
        return {QStringLiteral("Restore preferences?"),
                QStringLiteral("Restore preferences changed by Kelvo. Newer changes are "
                               "preserved. Remove any Kelvo Quiet profile separately in System "
                               "Settings."),
                buttons};
    }
    QStringList titles;
    for (const QuietTweak &tweak : items) {
        titles << tweak.title;
    }
    QString text = titles.join(QStringLiteral(" · "));
    if (holdsRestriction(items)) {
        text += QStringLiteral("\n\n");
        // perform() makes the same call to choose between the signed and the generated profile, so
        // the two must keep agreeing or the question would announce the wrong one.
        text += QuietEngine::matchingPreset(items)
                    ? QStringLiteral("Kelvo will open a signed profile.")
                    : QStringLiteral("Custom restrictions create an unsigned profile. Choose "
                                     "Recommended or Extreme for a signed profile.");
        text += QStringLiteral(" Installing it replaces any previous profile with this "
                               "identifier. Some restrictions require device management or a "
                               "newer macOS.");
    }
    return {QStringLiteral("Apply these choices?"), text, buttons};
}

// Reads the bundled profile named after the preset. Problems are thrown as FoundationError, which
// perform() turns into a status text.
QByteArray QuietController::signedProfile(QuietPreset preset) const
{
    const std::optional<QString> path = AppResources::url(
        preset.rawValue(), QStringLiteral("mobileconfig"), QStringLiteral("Quiet"));
    if (!path) {
        throw FoundationError(FoundationError::FileNoSuchFile);
    }
    const FileSystem::ReadResult read = m_services.fileSystem->readAll(*path);
    switch (read.status) {
    case FileSystem::ReadStatus::Ok:
        return read.bytes;
    case FileSystem::ReadStatus::Missing:
        throw FoundationError(FoundationError::FileNoSuchFile);
    case FileSystem::ReadStatus::Failed:
        break;
    }
    throw FoundationError(FoundationError::FileReadUnknown);
}

void QuietController::log(const QString &summary)
{
    m_services.operationLog().log(kLogKind, summary);
}

QFuture<void> QuietController::perform(bool undo)
{
    if (m_busy) {
        return over();
    }
    // The list is taken once, before the question, so what gets applied is what the user was asked
    // about, even if the selection changes meanwhile.
    const QList<QuietTweak> items = this->items();
    if (!undo && items.isEmpty()) {
        return over();
    }
    // Restoring never creates or opens a profile, whatever is selected at the time.
    const bool wantsProfile = !undo && holdsRestriction(items);
    const std::optional<QuietPreset> preset = QuietEngine::matchingPreset(items);
    const Question ask = question(undo, items);

    // Set before asking, so a second call made while the question is open returns at once.
    setBusy(true);
    // Without a confirm callback the run counts as refused.
    if (!m_confirm || !m_confirm(ask)) {
        setBusy(false);
        return over();
    }

    // QPromise can only be moved, while std::function needs a callable it can copy; sharing the
    // promise lets finish() travel into the pause callback.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    const QFuture<void> future = promise->future();
    auto finish = [this, promise] {
        // Cleared before the future finishes, so whoever waits on it can start the next run
        // straight away.
        setBusy(false);
        promise->finish();
    };
    try {
        // Read before any preference is written: a missing profile stops with nothing changed.
        std::optional<QByteArray> profile;
        if (wantsProfile) {
            profile = preset ? signedProfile(*preset) : QuietEngine::profile(items);
        }
        const int count = undo ? m_storage.restore() : m_storage.apply(items);
        setStatus(QString::number(count) + kCountSuffix);
        // Without a profile the run is complete here, and the returned future is already finished.
        if (!profile) {
            if (undo) {
                setStatus(m_status + kRestoredNote);
            }
            log(m_status);
            finish();
            return future;
        }
        FileSystem &files = *m_services.fileSystem;
        const QString path = profilePath();
        // The folder has to exist before the file can be written; if it cannot be made, the write
        // is not tried.
        if (!files.makePath(QFileInfo(path).absolutePath()) ||
            !files.writeAtomically(path, *profile)) {
            throw FoundationError(FoundationError::FileWriteUnknown);
        }
        if (!Workspace::shared().openUrl(QUrl::fromLocalFile(path))) {
            throw FoundationError(FoundationError::FileReadUnknown);
        }
        setStatus(m_status + kProfileOpenedNote);
        // Gives the system's profile prompt a moment before Device Management comes up.
        m_services.pause(this, [this, finish] {
            // Comes before the log call because it may replace the status when no pane opens, and
            // the log should hold the final text.
            openDeviceManagement();
            log(m_status);
            finish();
        });
    } catch (const FoundationError &error) {
        // The future finishes normally after an error too, so the status is where a caller learns
        // of it.
        setStatus(kStoppedPrefix + error.description() + kStoppedSuffix);
        finish();
    }
    // With a profile this returns while the pause is still running, so the controller stays busy
    // until the callback calls finish().
    return future;
}

} // namespace kelvo
