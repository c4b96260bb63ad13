// The login items of the startup list and the apps remembered as switched off.

#include "core/services/BackgroundItemsScanner.h"

#include "core/cli/CLIError.h"
#include "core/services/AppBundle.h"
#include "platform/SessionLoginItems.h"

#include <QFileInfo>
#include <QSettings>

namespace kelvo::BackgroundItemsScanner {
namespace {

// Builds the login rows of the startup list by merging the session's login items, shown as on,
// with a settings record of apps that are off, keyed by bundle path with the bundle identifier as
// value. Switching an app off moves it from the session list to the record, and switching it on
// moves it back. An app must therefore be remembered before it can be switched on. Changes
// re-check the bundle and the session list first, then take a second snapshot to confirm the
// result.
const char kDisabledKey[] = "Kelvo.DisabledLoginApps.v1";

CLIError addRefused()
{
    return CLIError::adminRequired(
        QStringLiteral("Choose an installed app that isn’t already listed."));
}

CLIError changeRefused()
{
    return CLIError::adminRequired(QStringLiteral(
        "macOS couldn’t confirm this change. Check Login Items in System Settings."));
}

void storeDisabled(const QMap<QString, QString> &apps)
{
    QVariantMap stored;
    for (auto it = apps.cbegin(); it != apps.cend(); ++it) {
        stored.insert(it.key(), it.value());
    }
    QSettings().setValue(QLatin1String(kDisabledKey), stored);
}

// An entry without a resolved path equals no path, so it never counts as listed.
bool listed(const QList<SessionLoginItems::Item> &items, const QString &path)
{
    return std::any_of(items.cbegin(), items.cend(), [&](const SessionLoginItems::Item &item) {
        return item.resolvedPath == path;
    });
}

} // namespace

// Returns the identifier only for a bundle this list may manage; a missing path also fails, since
// its canonical path is empty.
std::optional<QString> appID(const QString &path)
{
    if (AppBundle::pathExtension(path) != QLatin1String("app")) {
        return std::nullopt;
    }
    // A path through a link would let the entry name one app and open another.
    if (QFileInfo(path).canonicalFilePath() != path) {
        return std::nullopt;
    }
    const std::optional<QString> identifier = AppBundle::identifier(path);
    if (!identifier || *identifier == AppBundle::mainIdentifier()) {
        return std::nullopt;
    }
    return identifier;
}

// A value of another type, or a single entry that isn't a string, makes the whole record read as
// empty instead of partly filled.
QMap<QString, QString> disabledLoginApps()
{
    const QVariant stored = QSettings().value(QLatin1String(kDisabledKey));
    if (stored.metaType().id() != QMetaType::QVariantMap) {
        return {};
    }
    QMap<QString, QString> apps;
    const QVariantMap map = stored.toMap();
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (it.value().metaType().id() != QMetaType::QString) {
            return {};
        }
        apps.insert(it.key(), it.value().toString());
    }
    return apps;
}

QList<StartupItem> loginItems()
{
    const std::optional<QList<SessionLoginItems::Item>> snapshot =
        SessionLoginItems::shared().snapshot();
    // Without a snapshot, nobody can tell which remembered apps are on, so they are left out too.
    if (!snapshot) {
        return {};
    }
    // Collected before any row is built, so that the first of several duplicates can be flagged as
    // well: with paths A, A, B both A rows get the issue and B gets none.
    QStringList paths;
    for (const SessionLoginItems::Item &entry : *snapshot) {
        if (entry.resolvedPath) {
            paths << *entry.resolvedPath;
        }
    }
    QList<StartupItem> items;
    for (const SessionLoginItems::Item &entry : *snapshot) {
        const std::optional<QString> &path = entry.resolvedPath;
        std::optional<QString> bundleID;
        if (path) {
            if (AppBundle::identifier(*path) == AppBundle::mainIdentifier()) {
                continue; // Kelvo's own login item is switched on its own
            }
            bundleID = appID(*path);
        }
        std::optional<QString> issue;
        if (path && paths.count(*path) >= 2) {
            issue = QStringLiteral("Multiple entries");
        } else if (!path) {
            issue = QStringLiteral("Location unavailable");
        }
        items << StartupItem{QStringLiteral("login-") + QString::number(entry.id),
                             entry.displayName,
                             path,
                             bundleID,
                             true,
                             StartupItem::Kind::Login,
                             issue};
    }
    const QMap<QString, QString> remembered = disabledLoginApps();
    for (auto it = remembered.cbegin(); it != remembered.cend(); ++it) {
        // Hides a remembered app that is in the session list again, which would otherwise show
        // twice, and one whose bundle is gone or now has another identifier. The record itself is
        // left unchanged.
        if (paths.contains(it.key()) || appID(it.key()) != it.value()) {
            continue;
        }
        items << StartupItem{QStringLiteral("saved-") + it.key(),
                             AppBundle::displayName(it.key()),
                             it.key(),
                             it.value(),
                             false,
                             StartupItem::Kind::Login,
                             std::nullopt};
    }
    return items;
}

// Only records the app as off; the session list changes when changeLogin switches it on.
void rememberLoginApp(const QString &bundlePath)
{
    const std::optional<QString> identifier = appID(bundlePath);
    if (!identifier) {
        throw addRefused();
    }
    const std::optional<QList<SessionLoginItems::Item>> snapshot =
        SessionLoginItems::shared().snapshot();
    if (!snapshot || listed(*snapshot, bundlePath)) {
        throw addRefused();
    }
    QMap<QString, QString> apps = disabledLoginApps();
    apps.insert(bundlePath, *identifier);
    storeDisabled(apps);
}

void changeLogin(bool on, const StartupItem &item)
{
    // The row may be older than the bundle on disk, so the identifier is read again and must still
    // match.
    if (item.kind != StartupItem::Kind::Login || !item.editable() || !item.path || !item.bundleID ||
        appID(*item.path) != item.bundleID) {
        throw changeRefused();
    }
    const QString &path = *item.path;
    SessionLoginItems &session = SessionLoginItems::shared();
    const std::optional<QList<SessionLoginItems::Item>> snapshot = session.snapshot();
    if (!snapshot) {
        throw changeRefused();
    }
    QList<SessionLoginItems::Item> matches;
    for (const SessionLoginItems::Item &entry : *snapshot) {
        if (entry.resolvedPath == path) {
            matches << entry;
        }
    }
    QMap<QString, QString> apps = disabledLoginApps();
    if (on) {
        // Switching on needs a remembered app with the same identifier and no existing entry, so a
        // repeated request cannot add a duplicate.
        if (!matches.isEmpty() || !apps.contains(path) || apps.value(path) != *item.bundleID) {
            throw changeRefused();
        }
        session.insertLast(path);
    } else {
        // The request must name the very entry that is in the list now.
        if (matches.size() != 1 ||
            item.id != QStringLiteral("login-") + QString::number(matches.first().id)) {
            throw changeRefused();
        }
        if (session.remove(matches.first().id) != 0) {
            throw changeRefused();
        }
        // Stored before the confirmation below, so the app stays remembered even if that snapshot
        // fails.
        apps.insert(path, *item.bundleID);
        storeDisabled(apps);
    }
    const std::optional<QList<SessionLoginItems::Item>> after = session.snapshot();
    // One test serves both directions: the path must be present after switching on and absent
    // after switching off.
    if (!after || listed(*after, path) != on) {
        throw changeRefused();
    }
    // Forgotten only once the entry is confirmed; after a refusal the app is still remembered.
    if (on) {
        apps.remove(path);
        storeDisabled(apps);
    }
}

} // namespace kelvo::BackgroundItemsScanner
