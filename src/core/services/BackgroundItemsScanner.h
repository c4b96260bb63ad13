#pragma once

#include "core/models/StartupItem.h"
#include "core/services/StartupToolLimits.h"

#include <QFuture>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariantMap>

#include <optional>

// What starts with the user's session or runs in the background for the user: the startup
// list of the Apps screen, the login items and the apps Kelvo remembers as switched off.
namespace kelvo::BackgroundItemsScanner {

// The top-level dictionary of the property-list file (XML or binary) at the path. Nothing when
// the file cannot be read, is not a regular file, holds 1,048,576 bytes or more, cannot be
// parsed, or its top level is not a dictionary. The bound holds for the bytes read, and a pipe
// planted under the name never blocks the read. Never throws.
std::optional<QVariantMap> plist(const QString &path);

// The whole startup list, sorted by name (numbers by value, case ignored, stable): login items
// and the switched-off login apps, the launch jobs of the user's and the system's launchd
// folders, background items and loaded updater jobs of apps, and the helpers inside app
// bundles. The launchd reads block userInitiated threads, the file pass runs on the utility
// pool; never fails (whatever cannot be read is left out).
QFuture<QList<StartupItem>> scanStartupApps(const StartupToolLimits &limits = {});

// The startup list's order: by name, numbers by value, case ignored; equal names keep their order.
void sortByName(QList<StartupItem> &items);

// The user's own "Library/LaunchAgents", fixed for the life of the process.
QString userAgents();

// True only for a plain file directly in userAgents(), named "*.plist", reached without a
// link, owned by the real user, whose "Label" is `label`; `label` must fit
// "^[a-zA-Z0-9][a-zA-Z0-9_.-]+$" and not begin with "com.apple.". Such an agent may be switched.
bool validUserAgent(const QString &path, const QString &label);

// The bundle identifier of the app at the path when it is an ".app" reached without a link
// and not Kelvo itself; nothing otherwise.
std::optional<QString> appID(const QString &path);

// The session login items in the list's order ("login-" ids, on, marked "Multiple entries" or
// "Location unavailable"; Kelvo's own left out), then the remembered apps still installed and
// not in the session list again ("saved-" ids, off). Empty when the session list cannot be
// read. Runs on the calling thread.
QList<StartupItem> loginItems();

// The switched-off login apps: bundle path → bundle identifier, kept in the settings under
// "Kelvo.DisabledLoginApps.v1". Anything but a map of texts reads as empty.
QMap<QString, QString> disabledLoginApps();

// Puts the app on the startup list as a login app that is switched off, without touching the
// session list. CLIError::adminRequired("Choose an installed app that isn’t already listed.")
// when it is not an app bundle reached without links, is Kelvo, is a session login item
// already, or the session list cannot be read.
void rememberLoginApp(const QString &bundlePath);

// Switches a listed login item: off takes the very entry the item names out of the session
// list and remembers it; on appends the remembered app to the list and forgets it once a new
// snapshot shows it. Every refusal and unconfirmed change throws CLIError::adminRequired
// ("macOS couldn’t confirm this change. Check Login Items in System Settings.").
void changeLogin(bool on, const StartupItem &item);

// The system's background-task registrations ("/usr/bin/sfltool" "dumpbtm", standard output
// only) of the real user and the system's own ids, in report order, each marked "Managed by
// macOS" (so never switchable). Runner failures reach the caller unchanged; a report without
// a single "Records for UID" section fails with CLIError::adminRequired("macOS didn’t return a
// login item report.").
QFuture<QList<StartupItem>> detailedItems(const StartupToolLimits &limits = {});

// The records of the report's sections for `uid`, "-2" and "0" that name a file URL; Kelvo's
// own and the engine's app left out.
QList<StartupItem> parseReport(const QString &report, quint32 uid);

// The scan with the report's records whose paths still exist: a record replaces the helper
// summary of its app bundle, and is left out when the scan lists the same id, or the same
// path on the same side of login item or not. Sorted by name like the scan. Reads the file
// system.
QList<StartupItem> merge(const QList<StartupItem> &scan, const QList<StartupItem> &report);

} // namespace kelvo::BackgroundItemsScanner
