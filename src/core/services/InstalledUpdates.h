#pragma once

#include "core/models/AppUpdateItem.h"
#include "core/models/JsonReader.h"

#include <QByteArray>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <optional>

// Updates of installed apps found without Homebrew's own list: the app bundles at the top of
// the two Applications folders, a fixed table of known apps, and Homebrew's public cask
// catalogue. Catalogue texts only ever become update records shown as plain text; nothing from
// the catalogue reaches a command line.
namespace kelvo::InstalledUpdates {

// One installed app bundle.
struct App
{
    QString id;         // the bundle identifier
    QString name;       // the bundle's file name without ".app"
    QString version;    // "CFBundleShortVersionString"
    QString path;       // the bundle's full path
    bool store = false; // an App Store copy ("Contents/_MASReceipt/receipt" exists)

    bool operator==(const App &) const = default;
};

// One cask of the catalogue; every other key of the catalogue is ignored. A present field of
// the wrong type fails the element (and so the whole catalogue); null counts as absent.
struct CatalogEntry
{
    QString token;
    std::optional<QString> version;
    std::optional<QString> homepage;
    std::optional<QString> url;
    std::optional<bool> disabled;

    static CatalogEntry decode(const JsonReader &json);
};

// The website records of one scan and its note: empty when all went well, else
// "App catalog unavailable.".
struct Scan
{
    QList<AppUpdateItem> updates;
    QString note;
};

inline constexpr const char *kCatalogUnavailable = "App catalog unavailable.";

// Web services are settings with defaults. The catalogue is a base address (https only, except
// loopback); the vendor download hosts are host names under kDownloadHostKeyPrefix + token, and
// the chatgpt host under kChatgptHostKey.
inline constexpr const char *kCatalogAddressKey = "kelvo.updates.catalogAddress";
inline constexpr const char *kCatalogAddressDefault = "https://formulae.brew.sh";
inline constexpr const char *kDownloadHostKeyPrefix = "kelvo.updates.downloadHost.";
inline constexpr const char *kChatgptHostKey = "kelvo.updates.downloadHost.chatgpt";
inline constexpr const char *kChatgptHostDefault = "persistent.oaistatic.com";

// Bundle identifier to cask token: the 26 known apps, in their order.
const QList<QPair<QString, QString>> &tokens();
std::optional<QString> token(const QString &bundleIdentifier);

// Cask token to the vendor's own download host, the five rows in their order. A row whose
// setting is not a plain host name has no host and matches no address.
QList<QPair<QString, std::optional<QString>>> downloadHosts();
std::optional<QString> downloadHost(const QString &token);
// The download host of the app whose token is "chatgpt", under the same rule.
std::optional<QString> chatgptHost();

// The bundles at the top of "/Applications" and of the home folder's "Applications", Kelvo and
// the engine's own app left out, sorted by name in the file manager's order. Blocks on the
// file system: never on the GUI thread. Never fails; a bad folder or bundle is skipped.
QList<App> inventory();

// GET of the address (35 s without progress): the body of a 200 answer whose final address is
// https. Any other answer, a redirect to anything but https (never requested) or an address
// that does not parse fails with CLIError::emptyOutput; transport failures pass through as
// TransferError. fetchSync blocks its pool thread.
QFuture<QByteArray> fetch(const QString &url);
QByteArray fetchSync(const QUrl &url);

// The catalogue's casks by token, disabled ones left out, the later of two equal tokens kept.
// Throws JsonError when the body is not an array of valid entries.
QHash<QString, CatalogEntry> catalog(const QByteArray &body);

// Fetches the catalogue once and makes a website record for each known, non-App Store app
// whose catalogue version is newer. Never fails: every problem with the catalogue is the note.
QFuture<Scan> scan(const QList<App> &apps);
Scan scanSync(const QList<App> &apps);

// True when `a` is a newer dotted version (digits and dots only, each piece within 64 bits)
// than `b`; missing pieces count as 0. Anything else is never newer.
bool newer(const QString &a, const QString &b);

} // namespace kelvo::InstalledUpdates
