/*
 * Replaces an installed app, or Kelvo itself, with a newer release. A website update is downloaded
 * into a temporary folder, unpacked there to one staged app, checked against the installed copy
 * and then exchanged with it; Homebrew items are handed to brew instead. The "Sync" functions
 * block and report failure by throwing, and their future-returning partners run them on a pool
 * thread. Preparing must come before verifying, and verifying before the swap, because the swap
 * itself checks nothing. Kelvo's own update adds a relaunch after the swap and puts the old copy
 * back when the new one does not start.
 */
#include "core/services/AppUpdateInstaller.h"

#include "core/Concurrency.h"
#include "core/cli/CLIError.h"
#include "core/cli/CLIExecutor.h"
#include "core/models/TextLines.h"
#include "core/services/BackgroundItemsScanner.h"
#include "core/services/InstalledUpdates.h"
#include "core/services/KelvoReleases.h"
#include "core/services/UpdateChecker.h"
#include "core/services/WebTransfer.h"
#include "platform/AppPaths.h"
#include "platform/AtomicRename.h"
#include "platform/FileProbe.h"
#include "platform/FileTree.h"
#include "platform/MainBundle.h"
#include "platform/PropertyList.h"
#include "platform/ReplacementFolder.h"
#include "platform/RunningApplication.h"
#include "platform/RunningApplications.h"
#include "platform/Sha256.h"
#include "platform/SystemError.h"
#include "platform/SystemTools.h"
#include "platform/SystemVersion.h"
#include "platform/Workspace.h"
#include "platform/ZipArchive.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QPromise>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <cerrno>

#ifndef KELVO_TEAM_IDENTIFIER
#define KELVO_TEAM_IDENTIFIER ""
#endif

namespace kelvo::AppUpdateInstaller {
namespace {

constexpr int kDownloadTimeoutMs = 60000;
// Bytes read per step, so hashing a large image takes 1 MiB of buffer whatever the file's size.
constexpr qint64 kHashChunk = 1048576;
constexpr double kContainerSignatureSeconds = 120;
constexpr double kContainerAssessmentSeconds = 180;
constexpr double kAttachSeconds = 180;
constexpr double kCopySeconds = 300;
constexpr double kDetachSeconds = 45;
constexpr double kRequirementSeconds = 120;
constexpr double kDeepVerifySeconds = 240;
constexpr double kExecutionAssessmentSeconds = 180;
// 150 pauses of 100 ms give a launched app about 15 seconds to finish launching.
constexpr int kLaunchPauseMs = 100;
constexpr int kLaunchPauses = 150;

QString tool(const char *fixed)
{
    return SystemTools::path(QString::fromLatin1(fixed));
}

// A tool step: passes on exit status 0 within its limit; its output is not looked at.
void runTool(const char *fixed, const QStringList &arguments, double seconds)
{
    CLIExecutor::runSync(tool(fixed), arguments, std::nullopt, seconds);
}

// Guards the override below, which is read on pool threads while another thread may be setting it.
QMutex teamMutex;
// Hands out a reference to the shared value, so a caller must hold teamMutex for as long as it
// uses the result.
std::optional<QString> &teamOverride()
{
    static std::optional<QString> identifier;
    return identifier;
}

// Exactly ten capitals or digits, as in "AB12CD34EF". The text is spliced into a codesign
// requirement, where a space, quote or operator would change what the requirement says.
bool isTeamIdentifier(const QString &text)
{
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Z0-9]{10}")));
    return pattern.match(text).hasMatch();
}

// Keeps the letter case, so "Foo.APP" gives "APP" and does not pass the callers' comparison with
// "app". A name whose only dot comes first, such as ".app", has no extension.
QString pathExtension(const QString &path)
{
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.mid(dot + 1) : QString();
}

// Cleaning drops a trailing slash first: "/Volumes/Foo/" then has the parent "/Volumes", where
// QFileInfo alone would answer "/Volumes/Foo".
QString parentPath(const QString &path)
{
    return QFileInfo(QDir::cleanPath(path)).path();
}

// Absent when the list cannot be read, the key is missing or its value is not text; an empty text
// is returned as it is. Callers compare the result directly with an expected text, which an absent
// value never equals, so a missing key counts as a mismatch.
std::optional<QString> plistText(const QString &bundle, const char *key)
{
    const auto plist =
        BackgroundItemsScanner::plist(bundle + QStringLiteral("/Contents/Info.plist"));
    if (!plist) {
        return std::nullopt;
    }
    const QVariant value = plist->value(QLatin1String(key));
    if (value.metaType().id() != QMetaType::QString) {
        return std::nullopt;
    }
    return value.toString();
}

// Every "mount-point" text anywhere in the attach output, in document order, once each.
void collectMountPoints(const QVariant &value, QStringList &found)
{
    if (value.metaType().id() == QMetaType::QVariantMap) {
        const QVariantMap map = value.toMap();
        for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
            // A "mount-point" that holds something other than text is searched for nested ones
            // like any other value.
            if (it.key() == QLatin1String("mount-point") &&
                it.value().metaType().id() == QMetaType::QString) {
                const QString point = QDir::cleanPath(it.value().toString());
                // Compared after cleaning, so "/Volumes/Foo" and "/Volumes/Foo/" count once.
                // Relative text is dropped.
                if (point.startsWith(QLatin1Char('/')) && !found.contains(point)) {
                    found << point;
                }
            } else {
                collectMountPoints(it.value(), found);
            }
        }
    } else if (value.metaType().id() == QMetaType::QVariantList) {
        for (const QVariant &element : value.toList()) {
            collectMountPoints(element, found);
        }
    }
}

// The mount points of the entities, in order, when "system-entities" is an array of
// dictionaries; nothing otherwise.
std::optional<QStringList> entityMountPoints(const QVariant &root)
{
    if (root.metaType().id() != QMetaType::QVariantMap) {
        return std::nullopt;
    }
    const QVariant entities = root.toMap().value(QStringLiteral("system-entities"));
    if (entities.metaType().id() != QMetaType::QVariantList) {
        return std::nullopt;
    }
    QStringList points;
    for (const QVariant &entity : entities.toList()) {
        // One malformed entity voids the whole answer, whereas an entity without a mount point is
        // merely skipped: three entities of which one is mounted give a list of one. Repeats are
        // kept, so the caller's size check sees each of them.
        if (entity.metaType().id() != QMetaType::QVariantMap) {
            return std::nullopt;
        }
        const QVariant point = entity.toMap().value(QStringLiteral("mount-point"));
        if (point.metaType().id() == QMetaType::QString) {
            points << QDir::cleanPath(point.toString());
        }
    }
    return points;
}

void moveInto(const QString &from, const QString &to)
{
    if (const int error = AtomicRename::move(from, to)) {
        throw SystemError(QStringLiteral("Cannot move %1 to").arg(from), to, error);
    }
}

// The one app bundle at the top of the search root.
QString singleBundle(const QString &root)
{
    int error = 0;
    const auto names = FileTree::entries(root, &error);
    if (!names) {
        throw SystemError(QStringLiteral("Cannot list"), root, error);
    }
    QStringList bundles;
    for (const QString &name : *names) {
        // Other items at the top, such as a link to the Applications folder or a read-me, are
        // passed over. None or two or more bundles end in the failure below, which names their
        // number.
        if (pathExtension(name) == QLatin1String("app")) {
            bundles << root + QLatin1Char('/') + name;
        }
    }
    if (bundles.size() == 1) {
        // The status is that of the item itself, not of a link's target. A link called "Foo.app"
        // could point outside the container, so it is refused, and the message then counts 1
        // bundle.
        const auto status = FileProbe::linkStatus(bundles.first());
        if (status && status->type != FileStatus::Type::SymbolicLink) {
            return bundles.first();
        }
    }
    throw Failure(unexpectedLayout(bundles.size()));
}

// The staged app out of an attached image; every failure before the final detach detaches
// each mount point the attach output named, wherever it lies, and ends with the cause.
QString stageFromImage(const QString &container, const QString &staged)
{
    const QString output = CLIExecutor::runSync(
        tool("/usr/bin/hdiutil"),
        {QStringLiteral("attach"), QStringLiteral("-plist"), QStringLiteral("-readonly"),
         QStringLiteral("-nobrowse"), QStringLiteral("-noautoopen"), container},
        std::nullopt, kAttachSeconds, std::nullopt, true);
    const auto document = PropertyList::parse(output.toUtf8());
    if (!document) {
        throw SystemError(
            QStringLiteral("The data couldn’t be read because it isn’t in the correct format."));
    }
    // Read before the try block because its handler needs the named points. The strict list of
    // entities decides which volume is used, the wide one which volumes are detached.
    const AttachedVolumes volumes = attachedVolumes(document->root);
    const QStringList &named = volumes.named;
    QString mountPoint;
    try {
        const auto &points = volumes.entities;
        if (!points) {
            throw Failure(QString::fromUtf8(kCannotIdentifyInstaller));
        }
        const QString volumes = QDir::cleanPath(SystemPaths::path(QStringLiteral("/Volumes")));
        // One volume, lying directly in the volumes folder. An image that mounts two, or one at
        // "/Volumes/a/b", is refused and goes through the cleanup below.
        if (points->size() != 1 || parentPath(points->first()) != volumes) {
            throw Failure(QString::fromUtf8(kUnexpectedVolumeLayout));
        }
        mountPoint = points->first();
        const QString bundle = singleBundle(mountPoint);
        // The app has to be copied out: the image is mounted read-only and its volume goes away at
        // the detach.
        CLIExecutor::runSync(tool("/usr/bin/ditto"), {bundle, staged}, std::nullopt, kCopySeconds);
    } catch (...) {
        // A detach that fails here is swallowed so that the remaining points still get their turn.
        // The bare throw afterwards passes on the failure that led here, not one from the cleanup.
        for (const QString &point : std::as_const(named)) {
            try {
                detachSync(point);
            } catch (...) {
            }
        }
        throw;
    }
    // Its own failure fails the step, with the staged copy already in place.
    detachSync(mountPoint);
    return staged;
}

QString stageFromZip(const QString &container, const QString &folder, const QString &staged)
{
    // A subfolder of its own keeps the search for the bundle to what the archive held, away from
    // the container and the staged app in the folder above.
    const QString contents = folder + QStringLiteral("/contents");
    if (const int error = FileTree::makeFolder(contents, 0755)) {
        throw SystemError(QStringLiteral("Cannot create"), contents, error);
    }
    ZipArchive::extract(container, contents);
    moveInto(singleBundle(contents), staged);
    return staged;
}

// The last path component's extension; a trailing "/" is no component of its own.
QString urlPathExtension(const QUrl &url)
{
    // The path is decoded and its trailing slashes cut first, so "/get/Foo.dmg/" gives "dmg". A
    // path of slashes alone ends up empty and has no extension.
    QString path = url.path(QUrl::FullyDecoded);
    while (path.endsWith(QLatin1Char('/'))) {
        path.chop(1);
    }
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.mid(dot + 1) : QString();
}

// Empty when nothing exists at the path. Comparing the result with the path itself therefore
// refuses a missing item and a path with a link in it in one test.
QString resolved(const QString &path)
{
    return QFileInfo(path).canonicalFilePath();
}

// The installed app still is the one the item describes, ready to be replaced by `latest`;
// its cask token.
QString checkInstalled(const AppUpdateItem &item, const QString &appPath, const QUrl &url)
{
    const auto changed = [] { return Failure(QString::fromUtf8(kAppOrVersionChanged)); };
    // Only a direct child of one of the two Applications folders passes;
    // "/Applications/Tools/Foo.app" does not.
    const QString parent = QFileInfo(appPath).path();
    if (parent != SystemPaths::path(QStringLiteral("/Applications")) &&
        parent != AppPaths::home() + QStringLiteral("/Applications")) {
        throw changed();
    }
    // The path must be its own resolved form, so that the later swap replaces the very item the
    // text names and not the target of a link.
    if (pathExtension(appPath) != QLatin1String("app") || resolved(appPath) != appPath) {
        throw changed();
    }
    const auto identifier = plistText(appPath, "CFBundleIdentifier");
    // The identifier on disk selects the token and the token selects the host, so an item cannot
    // bring one app a download from the host listed for another.
    const auto token = identifier ? InstalledUpdates::token(*identifier) : std::nullopt;
    if (!token) {
        throw changed();
    }
    const auto host = *token == QLatin1String("chatgpt") ? InstalledUpdates::chatgptHost()
                                                         : InstalledUpdates::downloadHost(*token);
    if (!host || url.host() != *host) {
        throw changed();
    }
    // The version on disk must still be the one the item was made for, and an absent version fails
    // as well. The receipt marks a copy installed from the App Store, which is not replaced from a
    // website.
    if (plistText(appPath, "CFBundleShortVersionString") != item.version ||
        !InstalledUpdates::newer(item.latest, item.version) ||
        QFileInfo::exists(appPath + QStringLiteral("/Contents/_MASReceipt/receipt"))) {
        throw changed();
    }
    return *token;
}

// Refuses while the app runs, and when it cannot be told whether it does.
void checkNotRunning(const QString &appPath)
{
    // The answer is optional: an absent one differs from false just as true does, so one
    // comparison covers both refusals.
    if (RunningApplications::anyInside(appPath) != false) {
        throw Failure(QString::fromUtf8(kQuitTheApp));
    }
}

void upgradeWithHomebrew(const AppUpdateItem &item, const Report &report)
{
    const auto brew = UpdateChecker::brew();
    const QString expectedId =
        (item.isCask ? QStringLiteral("casks/") : QStringLiteral("formulae/")) + item.name;
    // A name that starts with "-" would be read by brew as an option. The id must agree with the
    // kind and the name, so a cask "foo" has to carry "casks/foo". Each of these mismatches ends
    // as a cancellation, before brew is started.
    if (!brew || item.pinned || item.name.startsWith(QLatin1Char('-')) || item.id != expectedId) {
        throw CLIError::cancelled();
    }
    report(QString::fromUtf8(kUpdatingWithHomebrew), std::nullopt);
    CLIExecutor::runSync(*brew,
                         {QStringLiteral("upgrade"),
                          item.isCask ? QStringLiteral("--cask") : QStringLiteral("--formula"),
                          item.name},
                         UpdateChecker::environment(), kHomebrewUpgradeSeconds);
}

void installFromWebsite(const AppUpdateItem &item, const Report &report)
{
    if (!item.appPath || !item.downloadURL || !direct(item) ||
        item.id != QStringLiteral("app/") + *item.appPath) {
        throw Failure(QString::fromUtf8(kNoSupportedInstaller));
    }
    const QString installed = *item.appPath;
    const QUrl url = *item.downloadURL;
    // Checked before the folder is made and anything is fetched, so that an outdated item or a
    // running app costs no download.
    checkInstalled(item, installed, url);
    checkNotRunning(installed);

    const QString folder = ReplacementFolder::create(installed);
    // The folder goes on every way out, with whatever it holds by then (after the swap, the
    // previous version).
    struct Removal
    {
        // A destructor does the removal because the steps below leave by exception. It is set up
        // right after the folder is created, so no later failure can leave the folder behind.
        QString folder;
        ~Removal() { FileTree::removeAll(folder); }
    } removal{folder};

    const QString staged = prepareSync(url, folder, std::nullopt, report);
    verifySync(staged, installed, item.latest);
    // Asked again because the download and the checks can take minutes, during which the user may
    // have opened the app.
    checkNotRunning(installed);
    // The app may also have been updated or moved by other means meanwhile; swapping now would
    // then undo a newer version or hit another item.
    if (plistText(installed, "CFBundleShortVersionString") != item.version ||
        resolved(installed) != installed) {
        throw Failure(QString::fromUtf8(kChangedDuringDownload));
    }
    report(QString::fromUtf8(kInstalling), std::nullopt);
    swap(staged, installed);
}

// The bundle on disk is still the running Kelvo, and the release is newer than it.
bool originalUnchanged(const WebsiteRelease &release, const QString &installed)
{
    const auto plist =
        BackgroundItemsScanner::plist(installed + QStringLiteral("/Contents/Info.plist"));
    if (!plist) {
        return false;
    }
    const auto text = [](const QVariantMap &map, const char *key) -> std::optional<QString> {
        const QVariant value = map.value(QLatin1String(key));
        if (value.typeId() != QMetaType::QString) {
            return std::nullopt;
        }
        return value.toString();
    };
    const auto shortVersion = text(*plist, "CFBundleShortVersionString");
    const auto build = text(*plist, "CFBundleVersion");
    if (text(*plist, "CFBundleIdentifier") != QStringLiteral("app.kelvo.mac") || !shortVersion ||
        !build) {
        return false;
    }
    // Version and build must both match the running process. If build 41 is running and 42 lies on
    // disk, the bundle was replaced in the meantime and must not be overwritten.
    const QVariantMap running = MainBundle::current().info;
    if (text(running, "CFBundleShortVersionString") != shortVersion ||
        text(running, "CFBundleVersion") != build) {
        return false;
    }
    try {
        // A build that is no integer counts as 0. A comparison that throws counts as "not newer",
        // so the update is refused instead of failing with an unrelated error.
        return release.newer(*shortVersion, WebsiteRelease::integer(*build).value_or(0));
    } catch (...) {
        return false;
    }
}

// What the steps after the swap need to finish or undo it. By then the staged path holds the old
// Kelvo and the installed path the new one.
struct KelvoSwap
{
    QString installed;
    QString staged;
    QString folder;
};

// Every step up to the swap, on a pool thread. Nothing installed is touched before the swap;
// the folder goes when any step fails.
KelvoSwap swapInKelvoSync(const WebsiteRelease &release, const Report &report)
{
    const std::optional<QString> bundle = MainBundle::path();
    const QString installed = bundle ? resolved(*bundle) : QString();
    const auto moveKelvo = [] { return Failure(QString::fromUtf8(kMoveKelvo)); };
    // Outside a bundle the path is empty, which has no extension and is refused here too.
    if (pathExtension(installed) != QLatin1String("app")) {
        throw moveKelvo();
    }
    // macOS can run a freshly downloaded app from a temporary translocated path. A swap there
    // would not reach the copy the user keeps.
    if (installed.contains(QLatin1String("/AppTranslocation/"))) {
        throw moveKelvo();
    }
    // Kelvo started from a mounted volume, such as its own disk image, is not an installed copy to
    // be updated.
    if (installed.startsWith(SystemPaths::path(QStringLiteral("/Volumes")) + QLatin1Char('/'))) {
        throw moveKelvo();
    }
    // The swap exchanges entries of folders, so the parent of the bundle must be writable. Finding
    // out now spares a download that could not be installed.
    if (!FileProbe::isWritable(parentPath(installed))) {
        throw moveKelvo();
    }
    if (!originalUnchanged(release, installed)) {
        throw Failure(QString::fromUtf8(kKelvoChanged));
    }

    const QString folder = ReplacementFolder::create(installed);
    // The folder is removed by hand here, not by a destructor as in installFromWebsite: on success
    // it must outlive this function, because it holds the old copy that a failed relaunch needs.
    try {
        // No acceptable maker's host: an empty address, which the download refuses.
        const QUrl source = KelvoReleases::makerUrl(QString::fromLatin1(KelvoReleases::kImagePath))
                                .value_or(QUrl());
        const QString staged = prepareSync(source, folder, release.sha256, report);
        verifySync(staged, installed, release.version);
        // verifySync compares only the short version, so the build is checked here, as text:
        // release build 42 needs exactly "42". The installed copy is compared once more because
        // time has passed since the first check.
        if (plistText(staged, "CFBundleVersion") != QString::number(release.build) ||
            !originalUnchanged(release, installed)) {
            throw Failure(QString::fromUtf8(kUnexpectedKelvoBuild));
        }
        report(QString::fromUtf8(kInstallingKelvo), std::nullopt);
        swap(staged, installed);
        return {installed, staged, folder};
    } catch (...) {
        FileTree::removeAll(folder);
        throw;
    }
}

// After a relaunch: the folder with the old copy goes; after a failed one the old copy is
// swapped back first, and kept where it lies when that fails too.
void finishKelvoSwapSync(const KelvoSwap &swapped, bool launched)
{
    if (!launched) {
        try {
            // The same call with the same two paths undoes the first exchange. When it fails, the
            // throw skips the removal below, and the message tells the user where the old copy
            // lies.
            swap(swapped.staged, swapped.installed);
        } catch (...) {
            throw Failure(QString::fromUtf8(kRestartFailedPrefix) + swapped.staged);
        }
    }
    FileTree::removeAll(swapped.folder);
    // The old version is back and the folder cleared, yet the update did not happen, so the caller
    // still gets a failure.
    if (!launched) {
        throw Failure(QString::fromUtf8(kRelaunchFailedRestored));
    }
}

} // namespace

// Reads the same output twice with different strictness. When the entities are malformed the
// second result is absent, but the first can still name mounted volumes for the caller to detach.
AttachedVolumes attachedVolumes(const QVariant &root)
{
    AttachedVolumes volumes;
    collectMountPoints(root, volumes.named);
    volumes.entities = entityMountPoints(root);
    return volumes;
}

Failure::Failure(const QString &errorDescription) : m_description(errorDescription)
{
    m_what = m_description.toUtf8();
}

QString unexpectedLayout(qsizetype bundles)
{
    return QStringLiteral("Unexpected installer layout (%1 app bundles).").arg(bundles);
}

QString sha256(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw SystemError(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    }
    Sha256 hash;
    // The buffer starts with arbitrary content, so just the bytes of the latest read go into the
    // hash.
    QByteArray chunk(kHashChunk, Qt::Uninitialized);
    for (;;) {
        // A short read is normal and the loop goes on; 0 ends it. A negative result throws, so a
        // file that could be read only in part never yields a digest.
        const qint64 read = file.read(chunk.data(), kHashChunk);
        if (read < 0) {
            throw SystemError(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
        }
        if (read == 0) {
            break;
        }
        hash.add(QByteArrayView(chunk.constData(), read));
    }
    // Lower-case hex, which is why prepareSync lowers the expected checksum before comparing.
    return QString::fromLatin1(hash.result().toHex());
}

QString teamIdentifier()
{
    QMutexLocker lock(&teamMutex);
    return teamOverride().value_or(QStringLiteral(KELVO_TEAM_IDENTIFIER));
}

// Passing nothing brings the built-in identifier back.
void setTeamIdentifierForTesting(const std::optional<QString> &identifier)
{
    QMutexLocker lock(&teamMutex);
    teamOverride() = identifier;
}

// Returns "Update.app" inside the given folder. The caller owns that folder and must remove it
// after a failure too, since the container and partly unpacked content may remain. A checksum
// selects the stricter route: no redirects, then a digest and signature check of the container
// before it is opened. Without one, the staged app is checked only by the verifySync call that has
// to follow.
QString prepareSync(const QUrl &url, const QString &folder, const std::optional<QString> &checksum,
                    const Report &report)
{
    // Whatever is not "dmg" is handled as a zip archive, including an address without any
    // extension, which direct() allows for one host.
    const bool diskImage = pathExtension(url.path()) == QLatin1String("dmg");
    const QString container =
        folder + (diskImage ? QStringLiteral("/release.dmg") : QStringLiteral("/release.zip"));
    const QString staged = folder + QStringLiteral("/Update.app");

    report(QLatin1String(kDownloading), 0.0);
    // Nothing is fetched in the clear: such an answer would be refused anyway.
    if (url.scheme() != QLatin1String("https")) {
        throw Failure(QString::fromUtf8(kDownloadUnavailable));
    }
    WebTransfer::Request request;
    request.url = url;
    request.timeoutMs = kDownloadTimeoutMs;
    // With a checksum the container must come from exactly the address asked for.
    request.redirects = checksum ? WebTransfer::Redirects::None : WebTransfer::Redirects::HttpsOnly;
    // Saved inside the working folder so that giving the file its final name stays on one volume,
    // where a plain rename can do it.
    request.saveInFolder = folder;
    request.progress = [&report](std::optional<double> fraction) {
        report(QLatin1String(kDownloading), fraction);
    };
    const WebTransfer::Response response = WebTransfer::get(request);
    // The address that finally answered is looked at as well as the one requested, since redirects
    // may have been followed. An error page can arrive as a saved file too, so the status has to
    // be 200 and the file is deleted on refusal.
    if (response.savedFile.isEmpty() || response.status != 200 ||
        response.url.scheme() != QLatin1String("https") || (checksum && response.url != url)) {
        if (!response.savedFile.isEmpty()) {
            QFile::remove(response.savedFile);
        }
        throw Failure(QString::fromUtf8(kDownloadUnavailable));
    }
    if (const int error = AtomicRename::move(response.savedFile, container)) {
        QFile::remove(response.savedFile);
        throw SystemError(QStringLiteral("Cannot move the download to"), container, error);
    }

    if (checksum) {
        report(QLatin1String(kCheckingDownload), std::nullopt);
        // The digest comes first, so codesign, the system assessment and the mount get to see only
        // the very file the release describes.
        if (sha256(container) != checksum->toLower()) {
            throw Failure(QString::fromUtf8(kChecksumMismatch));
        }
        const QString team = teamIdentifier();
        if (!isTeamIdentifier(team)) {
            throw Failure(QString::fromUtf8(kCannotConfirmPublisher));
        }
        // The text after "-R=" is a requirement the signature must meet in full: a certificate
        // chain anchored at Apple, a leaf certificate issued to this team, and the named extension
        // present in that leaf.
        runTool(
            "/usr/bin/codesign",
            {QStringLiteral("--verify"), QStringLiteral("--strict"),
             QStringLiteral("-R=anchor apple generic and certificate leaf[subject.OU] = ") + team +
                 QStringLiteral(" and certificate leaf[field.1.2.840.113635.100.6.1.13] exists"),
             container},
            kContainerSignatureSeconds);
        // codesign settled who signed the container; this asks the system's own policy whether it
        // may be opened.
        runTool("/usr/sbin/spctl",
                {QStringLiteral("--assess"), QStringLiteral("--type"), QStringLiteral("open"),
                 QStringLiteral("--context"), QStringLiteral("context:primary-signature"),
                 container},
                kContainerAssessmentSeconds);
    }
    report(QLatin1String(kPreparingUpdate), std::nullopt);

    if (diskImage) {
        stageFromImage(container, staged);
    } else {
        stageFromZip(container, folder, staged);
    }
    // Announced here because verifySync, the callers' next step, takes no report callback.
    report(QLatin1String(kVerifyingPublisher), std::nullopt);
    return staged;
}

// The arguments are captured by value because the work outlives this call. The report callback is
// therefore invoked off the caller's thread and must cope with that.
QFuture<QString> prepare(const QUrl &url, const QString &folder,
                         const std::optional<QString> &checksum, Report report)
{
    return QtConcurrent::run(pools::userInitiated(),
                             [=] { return prepareSync(url, folder, checksum, report); });
}

// No force option is passed, so a volume with files still in use makes this throw.
void detachSync(const QString &mountPoint)
{
    runTool("/usr/bin/hdiutil", {QStringLiteral("detach"), mountPoint}, kDetachSeconds);
}

QFuture<void> detach(const QString &mountPoint)
{
    return QtConcurrent::run(pools::userInitiated(), [mountPoint] { detachSync(mountPoint); });
}

// Holds the staged app against the installed one: same identifier, the promised version, and a
// signature that meets the installed copy's own requirement. It throws at the first mismatch and
// changes neither app, so it must run before the swap, while the installed path still holds the
// old version.
void verifySync(const QString &staged, const QString &installed, const QString &version)
{
    const auto link = FileProbe::linkStatus(staged);
    const auto installedId = plistText(installed, "CFBundleIdentifier");
    // The installed identifier must be present, because two absent ones would compare as equal.
    if (!link || link->type == FileStatus::Type::SymbolicLink || !installedId ||
        plistText(staged, "CFBundleIdentifier") != installedId ||
        plistText(staged, "CFBundleShortVersionString") != version) {
        throw Failure(QString::fromUtf8(kDownloadMismatch));
    }

    // Asks codesign for the designated requirement of the installed app, the rule that later
    // versions from the same signer are meant to satisfy.
    const QString designated = CLIExecutor::runSync(
        tool("/usr/bin/codesign"), {QStringLiteral("-dr"), QStringLiteral("-"), installed},
        std::nullopt, kRequirementSeconds);
    const QString prefix = QStringLiteral("designated => ");
    std::optional<QString> requirement;
    for (const QString &line : TextLines::split(designated)) {
        // The first such line decides, and the loop stops even when it does not qualify. A rule
        // without an Apple anchor and a team would not tie the update to a publisher, so it leaves
        // the requirement absent and the update is refused.
        if (line.startsWith(prefix)) {
            if (line.contains(QLatin1String("anchor apple generic")) &&
                line.contains(QLatin1String("subject.OU"))) {
                requirement = line.mid(prefix.size());
            }
            break;
        }
    }
    if (!requirement) {
        throw Failure(QString::fromUtf8(kCannotConfirmPublisher));
    }
    // The staged app has to meet the rule taken from the installed one, so a valid signature from
    // another publisher is not enough. Nested code is verified along with it.
    runTool("/usr/bin/codesign",
            {QStringLiteral("--verify"), QStringLiteral("--deep"), QStringLiteral("--strict"),
             QStringLiteral("-R=") + *requirement, staged},
            kDeepVerifySeconds);
    runTool(
        "/usr/sbin/spctl",
        {QStringLiteral("--assess"), QStringLiteral("--type"), QStringLiteral("execute"), staged},
        kExecutionAssessmentSeconds);

    const auto minimum = plistText(staged, "LSMinimumSystemVersion");
    // A minimum of "14.0" on system 13.6 is refused; an app that states no minimum passes.
    if (minimum && InstalledUpdates::newer(*minimum, SystemVersion::current())) {
        throw Failure(QString::fromUtf8(kRequiresSystemPrefix) + *minimum);
    }
}

QFuture<void> verify(const QString &staged, const QString &installed, const QString &version)
{
    return QtConcurrent::run(pools::userInitiated(),
                             [=] { verifySync(staged, installed, version); });
}

// Both paths trade what they hold in one operation, so there is no moment without an app at the
// installed path. Neither copy is deleted: the old one ends up at the first path, and the caller
// decides what becomes of it.
void swap(const QString &first, const QString &second)
{
    if (AtomicRename::exchange(first, second) != 0) {
        throw Failure(QString::fromUtf8(kCannotReplace));
    }
}

// Starts the app and finishes the future once it has launched, or with an exception when it cannot
// be confirmed. The bundle path must already be resolved, as it is compared with a canonical path.
// The wait runs on this thread's event loop, so blocking on the future here would keep it from
// ever finishing.
QFuture<void> launchReplacement(const QString &bundle)
{
    Q_ASSERT(QThread::currentThread() == qApp->thread());
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> future = promise->future();
    promise->start();
    const auto end = [promise](const std::optional<CLIError> &failure) {
        if (failure) {
            promise->setException(*failure);
        }
        promise->finish();
    };

    std::shared_ptr<RunningApplication> instance;
    try {
        instance = Workspace::shared().openApplication(bundle);
    } catch (...) {
        promise->setException(std::current_exception());
        promise->finish();
        return future;
    }
    const auto path = instance ? instance->bundlePath() : std::nullopt;
    const QString resolved = path ? QFileInfo(*path).canonicalFilePath() : QString();
    // The result must be a different process that runs from exactly this bundle. Being handed the
    // Kelvo already running would otherwise pass as a finished launch although the new copy never
    // started.
    if (!instance || instance->processIdentifier() == QCoreApplication::applicationPid() ||
        resolved.isEmpty() || resolved != bundle) {
        end(CLIError::cancelled());
        return future;
    }

    // Checked at once, then after each pause; the 150th pause ends the wait.
    const auto check = [instance, end]() -> bool {
        // Termination is tested first, so an app that launched and then quit at once counts as
        // failed.
        if (instance->isTerminated()) {
            end(CLIError::cancelled());
            return true;
        }
        if (instance->isFinishedLaunching()) {
            end(std::nullopt);
            return true;
        }
        return false;
    };
    if (check()) {
        return future;
    }
    // The timer has no parent, so each way out of the handler stops and deletes it. deleteLater()
    // is used because the handler runs inside the timer's own signal.
    auto *timer = new QTimer;
    timer->setInterval(kLaunchPauseMs);
    auto pauses = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [=] {
        // Whoever cancelled the future no longer wants the answer; the wait ends and the started
        // app is left alone.
        if (promise->isCanceled()) {
            timer->stop();
            timer->deleteLater();
            promise->finish();
            return;
        }
        if (++*pauses >= kLaunchPauses) {
            timer->stop();
            timer->deleteLater();
            // An app that is still starting is asked to quit before the failure is reported,
            // because updateKelvo then swaps the old copy back into its place.
            if (!instance->isTerminated()) {
                instance->terminate();
            }
            end(CLIError::cancelled());
            return;
        }
        if (check()) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
    return future;
}

// Whether the item's address qualifies for installation by Kelvo itself. The answer comes from the
// item alone, without disk or network, and installFromWebsite asks again before it acts.
bool direct(const AppUpdateItem &item)
{
    if (item.source != UpdateSource::Website || !item.downloadURL) {
        return false;
    }
    const QUrl &url = *item.downloadURL;
    // A port of -1 means the address names none. The path must contain the new version, so for
    // "2.1.0" an address ending in "Foo-latest.dmg" is turned down.
    if (url.scheme() != QLatin1String("https") || url.host().isEmpty() ||
        !url.userInfo().isEmpty() || url.port() != -1 ||
        !url.path(QUrl::FullyDecoded).contains(item.latest)) {
        return false;
    }
    // Any listed host is enough at this point; that it belongs to this particular app is settled
    // later by checkInstalled, which reads the bundle.
    bool listed = InstalledUpdates::chatgptHost() == url.host();
    for (const auto &[token, host] : InstalledUpdates::downloadHosts()) {
        listed = listed || host == url.host();
    }
    if (!listed) {
        return false;
    }
    // One host is excused from the extension rule, and prepareSync unpacks its download as a zip
    // archive unless the path ends in "dmg".
    const QString extension = urlPathExtension(url);
    return extension == QLatin1String("dmg") || extension == QLatin1String("zip") ||
           InstalledUpdates::downloadHost(QStringLiteral("visual-studio-code")) == url.host();
}

void installSync(const AppUpdateItem &item, const std::optional<CLIExecutor::Environment> &,
                 const Report &report)
{
    // Every source other than Homebrew takes the website route, where direct() turns away those
    // that are not websites.
    if (item.source == UpdateSource::Homebrew) {
        upgradeWithHomebrew(item, report);
    } else {
        installFromWebsite(item, report);
    }
}

QFuture<void> install(const AppUpdateItem &item,
                      const std::optional<CLIExecutor::Environment> &adminEnv, Report report)
{
    return QtConcurrent::run(pools::userInitiated(), [=] { installSync(item, adminEnv, report); });
}

// Runs in three stages: the swap on a pool thread, the relaunch on the GUI thread, and the cleanup
// or swap back on a pool thread again. The future ends after the last stage. Nothing here quits
// the running Kelvo, so on success the old process and the new one run side by side until the
// caller acts.
QFuture<void> updateKelvo(const WebsiteRelease &release, Report report)
{
    Q_ASSERT(QThread::currentThread() == qApp->thread());
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> future = promise->future();
    promise->start();
    // Receives a future that has already finished, so the wait does not block; it is there to
    // rethrow a stored exception, which is then passed on.
    const auto end = [promise](QFuture<void> last) {
        try {
            last.waitForFinished();
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    };

    QFuture<KelvoSwap> swapping = QtConcurrent::run(
        pools::userInitiated(), [release, report] { return swapInKelvoSync(release, report); });
    whenFinished(qApp, swapping, [report, end, promise](const QFuture<KelvoSwap> &done) {
        KelvoSwap swapped;
        // A failed swap stage has already removed its folder and left the installed app in place,
        // so the failure is passed on with nothing to undo.
        try {
            swapped = done.result();
        } catch (...) {
            promise->setException(std::current_exception());
            promise->finish();
            return;
        }
        report(QString::fromUtf8(kRelaunchingKelvo), 1.0);
        whenFinished(qApp, launchReplacement(swapped.installed),
                     [swapped, end](QFuture<void> launch) {
                         bool launched = true;
                         try {
                             launch.waitForFinished();
                         } catch (...) {
                             launched = false; // why is of no use: the old copy comes back
                         }
                         // Runs after a failed launch as well as a good one, since both have a
                         // folder to clear. Deleting a whole bundle can take a while, which is why
                         // it is kept off the GUI thread.
                         whenFinished(qApp,
                                      QtConcurrent::run(pools::utility(),
                                                        [swapped, launched] {
                                                            finishKelvoSwapSync(swapped, launched);
                                                        }),
                                      end);
                     });
    });
    return future;
}

} // namespace kelvo::AppUpdateInstaller
