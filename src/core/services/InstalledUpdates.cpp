/*
 * Finds newer versions of installed apps by matching the bundles on disk with a downloaded
 * catalogue of casks. inventory reads the bundles, token maps each identifier to a cask, and
 * scanSync fetches the catalogue, compares versions through newer and chooses a web address for
 * each update. The catalogue lives only as long as one scan, and a failed fetch becomes a note in
 * the result instead of an error. fetchSync and scanSync work on the calling thread, while fetch
 * and scan wrap them in futures.
 */
#include "core/services/InstalledUpdates.h"

#include "core/Concurrency.h"
#include "core/cli/CLIError.h"
#include "core/models/JsonArrayElements.h"
#include "core/models/LocalizedOrder.h"
#include "core/services/BackgroundItemsScanner.h"
#include "core/services/WebServiceAddress.h"
#include "core/services/WebTransfer.h"
#include "platform/AppPaths.h"
#include "platform/SystemTools.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <functional>

namespace kelvo::InstalledUpdates {
namespace {

constexpr int kFetchTimeoutMs = 35000;

// Only the casks listed here can offer a direct download; the others lead to their homepage. Each
// host can be replaced through a setting.
const char *const kDownloadHostDefaults[][2] = {
    {"discord", "dl.discordapp.net"},
    {"firefox", "download-installer.cdn.mozilla.net"},
    {"libreoffice", "download.documentfoundation.org"},
    {"visual-studio-code", "update.code.visualstudio.com"},
    {"grok-bot", "downloads.cursor.com"},
};

// A plain host name ("dl.example.com"): no scheme, user, port or path. Anything else in the
// setting gives no host, so it matches no address.
std::optional<QString> hostSetting(const QString &key, const QString &fallback)
{
    const QString text = QSettings().value(key, fallback).toString().trimmed().toLower();
    const QUrl url(QStringLiteral("https://") + text, QUrl::StrictMode);
    if (text.isEmpty() || !url.isValid() || url.host() != text || url.port() != -1 ||
        !url.userInfo().isEmpty() || !url.path().isEmpty()) {
        return std::nullopt;
    }
    return text;
}

// What follows the last dot of a file name that does not begin with it.
QString pathExtension(const QString &name)
{
    // A dot at position 0 does not count, so "A.app" gives "app" but a folder named just ".app"
    // gives nothing.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.mid(dot + 1) : QString();
}

std::optional<QString> textValue(const QVariantMap &plist, const char *key)
{
    const QVariant value = plist.value(QLatin1String(key));
    // The type is checked because toString() would also turn a number into text.
    if (value.metaType().id() != QMetaType::QString) {
        return std::nullopt;
    }
    return value.toString();
}

// Reads one bundle into an App. It gives nothing when the path is not a folder, the property list
// is unreadable, or the identifier or version is missing, since an update cannot be looked up or
// compared without them.
std::optional<App> bundleAt(const QString &path)
{
    if (!QFileInfo(path).isDir()) {
        return std::nullopt;
    }
    // One bounded read: an Info.plist of 1 MiB or more is never parsed.
    const auto plist = BackgroundItemsScanner::plist(path + QStringLiteral("/Contents/Info.plist"));
    if (!plist) {
        return std::nullopt;
    }
    const auto identifier = textValue(*plist, "CFBundleIdentifier");
    const auto version = textValue(*plist, "CFBundleShortVersionString");
    if (!identifier || *identifier == QLatin1String("app.kelvo.mac") ||
        *identifier == QLatin1String("com.zenfo.MoleApp") || !version) {
        return std::nullopt;
    }
    App app;
    app.id = *identifier;
    const QString fileName = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    // Drops the four characters of ".app". The caller has already checked that ending, so at least
    // one character remains.
    app.name = fileName.left(fileName.size() - 4);
    app.version = *version;
    app.path = path;
    // A store receipt marks the app, and scanSync then leaves it alone.
    app.store = QFileInfo::exists(path + QStringLiteral("/Contents/_MASReceipt/receipt"));
    return app;
}

std::optional<QList<quint64>> parts(const QString &text)
{
    // The whole text must be digits split by single dots, so "1.2b", "1..2" and an empty text all
    // give nothing.
    static const QRegularExpression dotted(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9]+(\\.[0-9]+)*")));
    if (!dotted.match(text).hasMatch()) {
        return std::nullopt;
    }
    QList<quint64> numbers;
    for (const QString &piece : text.split(QLatin1Char('.'))) {
        bool ok = false;
        // Read as a signed number, so 9223372036854775807 is the largest piece accepted. The
        // pattern admits no minus sign, so the cast below loses nothing.
        const qlonglong number = piece.toLongLong(&ok, 10);
        if (!ok) {
            return std::nullopt; // beyond 64 bits
        }
        numbers << quint64(number);
    }
    return numbers;
}

std::optional<QUrl> parsedUrl(const std::optional<QString> &text)
{
    if (!text) {
        return std::nullopt;
    }
    const QUrl url(*text, QUrl::StrictMode);
    if (!url.isValid()) {
        return std::nullopt;
    }
    return url;
}

// The vendor's own download address, when it passes every rule; else nothing.
std::optional<QUrl> directDownload(const CatalogEntry &entry, const QString &host,
                                   const QString &latest)
{
    const auto url = parsedUrl(entry.url);
    // The address must be https on exactly the expected host, with no user or port, and its path
    // must contain the new version. An address that names an ARM build is refused, which leaves
    // the homepage as the link. An empty `latest` passes the path test, but newer() then drops the
    // app.
    if (!url || url->scheme() != QLatin1String("https") || url->host() != host ||
        !url->userInfo().isEmpty() || url->port() != -1 ||
        !url->path(QUrl::FullyDecoded).contains(latest) ||
        entry.url->contains(QLatin1String("arm64")) ||
        entry.url->contains(QLatin1String("aarch64"))) {
        return std::nullopt;
    }
    return url;
}

} // namespace

CatalogEntry CatalogEntry::decode(const JsonReader &json)
{
    CatalogEntry entry;
    // Only the token is required, because catalog() files the entry under it. scanSync copes with
    // the other fields being absent.
    entry.token = json.requiredText(QStringLiteral("token"));
    entry.version = json.text(QStringLiteral("version"));
    entry.homepage = json.text(QStringLiteral("homepage"));
    entry.url = json.text(QStringLiteral("url"));
    entry.disabled = json.flag(QStringLiteral("disabled"));
    return entry;
}

const QList<QPair<QString, QString>> &tokens()
{
    // Built on first use and kept for the life of the process, so the returned reference stays
    // valid.
    static const QList<QPair<QString, QString>> rows = [] {
        const char *const table[][2] = {
            {"com.openai.codex", "chatgpt"},
            {"com.hnc.Discord", "discord"},
            {"com.duckduckgo.macos.browser", "duckduckgo"},
            {"com.microsoft.VSCode", "visual-studio-code"},
            {"com.anysphere.sand", "grok-bot"},
            {"org.mozilla.firefox", "firefox"},
            {"com.google.Chrome", "google-chrome"},
            {"com.github.GitHubClient", "github"},
            {"com.anthropic.claudefordesktop", "claude"},
            {"com.spotify.client", "spotify"},
            {"org.videolan.vlc", "vlc"},
            {"org.libreoffice.script", "libreoffice"},
            {"com.tinyspeck.slackmacgap", "slack"},
            {"ru.keepcoder.Telegram", "telegram"},
            {"net.whatsapp.WhatsApp", "whatsapp"},
            {"org.localsend.localsendApp", "localsend"},
            {"com.todesktop.230313mzl4w4u92", "cursor"},
            {"org.qbittorrent.qBittorrent", "qbittorrent"},
            {"com.microsoft.edgemac", "microsoft-edge"},
            {"us.zoom.xos", "zoom"},
            {"com.brave.Browser", "brave-browser"},
            {"com.sublimetext.4", "sublime-text"},
            {"com.figma.Desktop", "figma"},
            {"com.docker.docker", "docker-desktop"},
            {"notion.id", "notion"},
            {"com.apple.dt.Xcode", "xcode"},
        };
        QList<QPair<QString, QString>> list;
        for (const auto &row : table) {
            list.append({QString::fromLatin1(row[0]), QString::fromLatin1(row[1])});
        }
        return list;
    }();
    return rows;
}

std::optional<QString> token(const QString &bundleIdentifier)
{
    for (const auto &[identifier, caskToken] : tokens()) {
        // Identifiers are compared exactly, case included.
        if (identifier == bundleIdentifier) {
            return caskToken;
        }
    }
    return std::nullopt;
}

// A row whose setting is not a plain host stays in the list without a host; the default does not
// step in for it.
QList<QPair<QString, std::optional<QString>>> downloadHosts()
{
    QList<QPair<QString, std::optional<QString>>> rows;
    for (const auto &row : kDownloadHostDefaults) {
        const QString token = QString::fromLatin1(row[0]);
        rows.append({token, hostSetting(QLatin1String(kDownloadHostKeyPrefix) + token,
                                        QString::fromLatin1(row[1]))});
    }
    return rows;
}

// Gives nothing both for a cask without a row and for an unusable setting, and scanSync keeps the
// homepage in either case. The setting is read on each call, so a change takes effect at the next
// scan.
std::optional<QString> downloadHost(const QString &token)
{
    for (const auto &row : kDownloadHostDefaults) {
        if (token == QLatin1String(row[0])) {
            return hostSetting(QLatin1String(kDownloadHostKeyPrefix) + token,
                               QString::fromLatin1(row[1]));
        }
    }
    return std::nullopt;
}

std::optional<QString> chatgptHost()
{
    return hostSetting(QLatin1String(kChatgptHostKey), QLatin1String(kChatgptHostDefault));
}

// Lists the apps directly inside the two folders, sorted by name. Subfolders are not searched.
QList<App> inventory()
{
    const QStringList folders{SystemPaths::path(QStringLiteral("/Applications")),
                              AppPaths::home() + QStringLiteral("/Applications")};
    QList<App> apps;
    // Maps a path to its index in `apps`. The indexes hold only until the sort below, so they must
    // not be used after it.
    QHash<QString, qsizetype> byPath;
    for (const QString &folder : folders) {
        const QStringList entries = QDir(folder).entryList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
        for (const QString &entry : entries) {
            if (pathExtension(entry) != QLatin1String("app")) {
                continue;
            }
            const auto app = bundleAt(folder + QLatin1Char('/') + entry);
            if (!app) {
                continue;
            }
            const auto known = byPath.constFind(app->path);
            if (known != byPath.constEnd()) {
                // The same path met again replaces the earlier entry in place, so no app is listed
                // twice.
                apps[*known] = *app;
            } else {
                byPath.insert(app->path, apps.size());
                apps << *app;
            }
        }
    }
    const LocalizedOrder order;
    std::stable_sort(apps.begin(), apps.end(),
                     [&order](const App &a, const App &b) { return order(a.name, b.name); });
    return apps;
}

// Returns the body of a plain 200 answer. An invalid address, a refused redirect and any other
// status all end in the same error.
QByteArray fetchSync(const QUrl &url)
{
    if (!url.isValid()) {
        throw CLIError::emptyOutput();
    }
    WebTransfer::Request request;
    request.url = url;
    request.timeoutMs = kFetchTimeoutMs;
    request.redirects = WebTransfer::Redirects::HttpsOnly;
    const WebTransfer::Response response = WebTransfer::get(request);
    // The scheme is checked on the address that finally answered, which may differ from the one
    // requested.
    if (response.redirectRefused || response.status != 200 ||
        response.url.scheme() != QLatin1String("https")) {
        throw CLIError::emptyOutput();
    }
    return response.body;
}

QFuture<QByteArray> fetch(const QString &url)
{
    // The address is parsed inside the task, so a malformed one shows up as an error of the future
    // and not of this call.
    return QtConcurrent::run(pools::userInitiated(),
                             [url] { return fetchSync(QUrl(url, QUrl::StrictMode)); });
}

QHash<QString, CatalogEntry> catalog(const QByteArray &body)
{
    // Element by element: the catalogue runs to many megabytes, and only five keys of each
    // cask are kept.
    QHash<QString, CatalogEntry> byToken;
    JsonArrayElements::forEachObject(body, [&byToken](const QJsonObject &object, qsizetype index) {
        const CatalogEntry entry = CatalogEntry::decode(
            JsonReader(object, QLatin1Char('[') + QString::number(index) + QLatin1Char(']')));
        // A cask without the flag counts as available. When a token occurs twice, the later cask
        // replaces the earlier.
        if (!entry.disabled.value_or(false)) {
            byToken.insert(entry.token, entry);
        }
    });
    return byToken;
}

// Matches each app with its cask and keeps those with a newer version and a usable address. Apps
// from the store or without a known cask are skipped silently.
Scan scanSync(const QList<App> &apps)
{
    Scan result;
    QHash<QString, CatalogEntry> casks;
    // Whatever goes wrong in the fetch or the parsing ends as an empty catalogue, so a half-read
    // one is never used.
    try {
        const auto base = WebServiceAddress::base(QLatin1String(kCatalogAddressKey),
                                                  QLatin1String(kCatalogAddressDefault));
        if (base) {
            casks = catalog(
                fetchSync(WebServiceAddress::withPath(*base, QStringLiteral("/api/cask.json"))));
        }
    } catch (...) {
        casks.clear();
    }
    // Also covers an unusable catalogue address and a catalogue without a single available cask.
    if (casks.isEmpty()) {
        result.note = QLatin1String(kCatalogUnavailable);
    }

    for (const App &app : apps) {
        if (app.store) {
            continue;
        }
        const auto caskToken = token(app.id);
        if (!caskToken) {
            continue;
        }
        const auto found = casks.constFind(*caskToken);
        // Points into `casks`, which must not change while the loop runs.
        const CatalogEntry *entry = found != casks.constEnd() ? &*found : nullptr;
        QString latest;
        if (entry && entry->version) {
            // Keeps what stands before the first comma: "4.1.2,230" becomes "4.1.2", which newer()
            // can compare.
            latest = entry->version->section(QLatin1Char(','), 0, 0);
        }
        // The homepage is the fallback, and a direct download replaces it only after passing all
        // of directDownload's rules.
        std::optional<QUrl> address = entry ? parsedUrl(entry->homepage) : std::nullopt;
        if (entry) {
            if (const auto host = downloadHost(*caskToken)) {
                if (const auto direct = directDownload(*entry, *host, latest)) {
                    address = direct;
                }
            }
        }
        // An app whose cask was not found has an empty `latest`, which never counts as newer, so
        // it leaves the loop here.
        if (!newer(latest, app.version)) {
            continue;
        }
        // directDownload has checked its own result, but a homepage comes straight from the
        // catalogue and may lack https or a host.
        if (!address || address->scheme() != QLatin1String("https") || address->host().isEmpty()) {
            continue;
        }
        AppUpdateItem item;
        // Built from the path and not the identifier, so two copies of one app in different
        // folders get separate rows.
        item.id = QStringLiteral("app/") + app.path;
        item.name = app.name;
        item.version = app.version;
        item.latest = latest;
        item.source = UpdateSource::Website;
        item.downloadURL = *address;
        item.appPath = app.path;
        item.isCask = false;
        item.pinned = false;
        result.updates << item;
    }
    return result;
}

QFuture<Scan> scan(const QList<App> &apps)
{
    // The list is copied into the task, so the caller may change or drop its own meanwhile.
    return QtConcurrent::run(pools::userInitiated(), [apps] { return scanSync(apps); });
}

// Compares versions piece by piece as numbers, so "1.10" is newer than "1.9". When either text is
// not a dotted number the answer is false, so no update is offered on a guess.
bool newer(const QString &a, const QString &b)
{
    const auto left = parts(a);
    const auto right = parts(b);
    if (!left || !right) {
        return false;
    }
    const qsizetype length = std::max(left->size(), right->size());
    for (qsizetype i = 0; i < length; ++i) {
        // Missing pieces count as 0: "2" and "2.0" are equal, while "2.0.1" is newer than "2".
        const quint64 x = left->value(i, 0);
        const quint64 y = right->value(i, 0);
        if (x != y) {
            return x > y;
        }
    }
    return false;
}

} // namespace kelvo::InstalledUpdates
