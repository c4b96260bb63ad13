/*
 * Builds the startup list by joining what launchd reports with what lies on disk. scanStartupApps
 * first gathers the overrides and loaded labels into a LaunchdState, then passes it to filePass on
 * another pool. filePass starts from the login items, adds the launch jobs and then the apps, and
 * sorts the result by name. The growing list and the set of seen labels carry earlier findings
 * forward, so jobs must be read before apps, and an app's own background items before its helper
 * summary. plist and sortByName also serve the app inventory and the report merge.
 */
#include "core/services/BackgroundItemsScanner.h"

#include "core/Concurrency.h"
#include "core/models/LocalizedOrder.h"
#include "core/services/AppBundle.h"
#include "core/services/KelvoTool.h"
#include "platform/AppPaths.h"
#include "platform/FileProbe.h"
#include "platform/PropertyList.h"
#include "platform/SystemTools.h"
#include "platform/UserAccount.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace kelvo::BackgroundItemsScanner {

namespace {
// The reader is given one byte less than this, so 1,048,575 bytes is the largest file accepted.
constexpr qint64 kPlistLimit = 1048576;
}

std::optional<QVariantMap> plist(const QString &path)
{
    // A link under the final name is followed, so a linked job file is still listed. Refusing
    // links is left to validUserAgent.
    const auto opened =
        FileProbe::readRegularFile(path, kPlistLimit - 1, FileProbe::FinalLink::Follow);
    if (!opened)
        return std::nullopt;
    const auto document = PropertyList::parse(opened->contents);
    // The type is checked first because toMap() turns any other value into an empty map, which
    // would pass for a property list without keys.
    if (!document || document->root.metaType().id() != QMetaType::QVariantMap)
        return std::nullopt;
    return document->root.toMap();
}

namespace {

const QString kApplePrefix = QStringLiteral("com.apple.");

// What launchd said before the file pass: the overrides (absent when they could not be read,
// which is not the same as none) and the loaded labels.
struct LaunchdState
{
    std::optional<KelvoTool::Overrides> overrides;
    QSet<QString> loaded;
};

// Everything in the folder, hidden entries included, one level deep. A folder that cannot be
// listed gives nothing.
QStringList entries(const QString &folder)
{
    // QDir::System keeps broken links in the listing. Sorting by name keeps the order of the
    // entries steady between scans.
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QString jobDisplayName(const QString &label)
{
    static const QMap<QString, QString> names = {
        {QStringLiteral("com.google.GoogleUpdater.wake"), QStringLiteral("Google Updater")},
        {QStringLiteral("com.google.GoogleUpdater.wake.system"),
         QStringLiteral("Google Updater (System)")},
        {QStringLiteral("com.docker.socket"), QStringLiteral("Docker Socket")},
    };
    // A label without a row in the table is shown as it is.
    return names.value(label, label);
}

// "Program" wins when it is a text; otherwise the first of "ProgramArguments" is used. An empty
// array, or one with any element that is not a text, gives nothing.
std::optional<QString> programOf(const QVariantMap &job)
{
    const QVariant program = job.value(QStringLiteral("Program"));
    if (program.metaType().id() == QMetaType::QString) {
        return program.toString();
    }
    const QVariant arguments = job.value(QStringLiteral("ProgramArguments"));
    if (arguments.metaType().id() != QMetaType::QVariantList) {
        return std::nullopt;
    }
    const QVariantList list = arguments.toList();
    const bool allTexts = std::all_of(list.cbegin(), list.cend(), [](const QVariant &value) {
        return value.metaType().id() == QMetaType::QString;
    });
    if (list.isEmpty() || !allTexts) {
        return std::nullopt;
    }
    return list.first().toString();
}

// Works out on or off from the strongest source down: launchd's override, then the job's own
// "Disabled" key, then on by default. Without readable overrides the answer is unknown, since the
// file alone could contradict launchd.
std::optional<bool> jobState(const QVariantMap &job, const QString &label, int folderIndex,
                             const LaunchdState &launchd)
{
    // The system's daemons are not in the user's domain: their overrides say nothing here.
    if (folderIndex == 2 || !launchd.overrides) {
        return std::nullopt;
    }
    // An override beats the file: a job with "Disabled" set to true and an override of true counts
    // as on.
    if (launchd.overrides->contains(label)) {
        return launchd.overrides->value(label);
    }
    const auto disabled = job.constFind(QStringLiteral("Disabled"));
    if (disabled == job.cend()) {
        return true;
    }
    // A "Disabled" value that is not a boolean is ignored, so the job counts as on.
    return disabled->metaType().id() == QMetaType::Bool ? !disabled->toBool() : true;
}

// Adds one item for each readable job file in the folder whose label is a text and not Apple's.
// Files that fail a check are passed over, so one broken file does not end the scan.
void appendLaunchJobs(const QString &folder, int folderIndex, const LaunchdState &launchd,
                      QSet<QString> &seen, QList<StartupItem> &items)
{
    for (const QString &name : entries(folder)) {
        const QString path = folder + QLatin1Char('/') + name;
        if (AppBundle::pathExtension(path) != QLatin1String("plist")) {
            continue;
        }
        const std::optional<QVariantMap> job = plist(path);
        if (!job) {
            continue;
        }
        const QVariant labelValue = job->value(QStringLiteral("Label"));
        if (labelValue.metaType().id() != QMetaType::QString) {
            continue;
        }
        const QString label = labelValue.toString();
        if (label.startsWith(kApplePrefix)) {
            continue;
        }
        // Keeps appendApp from listing the same label again from the overrides. The set is not
        // consulted here, so two job files that share a label both appear.
        seen.insert(label);
        // Index 0 is the user's own folder, the only one whose jobs can become a LaunchAgent. Jobs
        // elsewhere are Managed.
        const bool userAgent = folderIndex == 0 && validUserAgent(path, label);
        const std::optional<QString> program = programOf(*job);
        std::optional<QString> issue;
        // Only an absolute path can be checked on disk. A bare name such as "sh" raises no issue.
        if (program && program->startsWith(QLatin1Char('/')) && !QFileInfo::exists(*program)) {
            issue = QStringLiteral("Program missing");
        }
        // The file path serves as the id, so jobs with equal labels stay apart.
        items << StartupItem{path,
                             jobDisplayName(label),
                             path,
                             label,
                             jobState(*job, label, folderIndex, launchd),
                             userAgent ? StartupItem::Kind::LaunchAgent
                                       : StartupItem::Kind::Managed,
                             issue};
    }
}

// One matching name is enough. A missing folder lists nothing and so gives false.
bool anyHelperFile(const QString &folder)
{
    const QStringList names = entries(folder);
    return std::any_of(names.cbegin(), names.cend(), [](const QString &name) {
        return name.endsWith(QLatin1String(".app")) || name.endsWith(QLatin1String(".plist"));
    });
}

// At most one item that sums up the helpers inside one app bundle.
void bundled(const QString &bundlePath, const QString &identifier, QList<StartupItem> &items)
{
    if (identifier == AppBundle::mainIdentifier() ||
        identifier == QLatin1String("com.zenfo.MoleApp") || identifier.startsWith(kApplePrefix)) {
        return;
    }
    // A background item or updater job of the app already stands for it.
    const bool covered = std::any_of(items.cbegin(), items.cend(), [&](const StartupItem &item) {
        // Login items are left out of this test: an app that opens at login can still have helpers
        // worth listing.
        return item.path == bundlePath && item.kind != StartupItem::Kind::Login;
    });
    if (covered) {
        return;
    }
    static const std::pair<const char *, const char *> helperFolders[] = {
        {"/Contents/Library/LoginItems", "Login helper"},
        {"/Contents/Library/LaunchAgents", "Launch agent"},
        {"/Contents/Library/LaunchDaemons", "Background service"},
    };
    QStringList labels;
    for (const auto &[folder, label] : helperFolders) {
        if (anyHelperFile(bundlePath + QLatin1String(folder))) {
            labels << QString::fromLatin1(label);
        }
    }
    // Either updater gives the same single label, so an app that ships both is not marked twice.
    if (QFileInfo::exists(bundlePath +
                          QStringLiteral("/Contents/Frameworks/Sparkle.framework/Updater.app")) ||
        QFileInfo::exists(
            bundlePath +
            QStringLiteral("/Contents/Frameworks/Squirrel.framework/Resources/ShipIt"))) {
        labels << QStringLiteral("Update helper");
    }
    // An app without helpers gets no item at all.
    if (labels.isEmpty()) {
        return;
    }
    // The state stays unknown because the files only show that helpers exist, not whether they
    // run. The labels end up as one text, such as "Login helper · Update helper".
    items << StartupItem{QStringLiteral("bundle-") + bundlePath,
                         AppBundle::displayName(bundlePath),
                         bundlePath,
                         identifier,
                         std::nullopt,
                         StartupItem::Kind::Helper,
                         labels.join(QStringLiteral(" · "))};
}

// Adds what launchd knows about one app, then a helper summary if nothing else stands for it. A
// bundle without a readable identifier is skipped.
void appendApp(const QString &bundlePath, const LaunchdState &launchd, QSet<QString> &seen,
               QList<StartupItem> &items)
{
    const std::optional<QString> found = AppBundle::identifier(bundlePath);
    if (!found) {
        return;
    }
    const QString &identifier = *found;
    const bool apple = identifier.startsWith(kApplePrefix);
    // Weather is the only Apple app let through. bundled() turns it away later by its prefix, so
    // it can appear here only through an override or an updater job.
    if (apple && identifier != QLatin1String("com.apple.weather")) {
        return;
    }
    const QString name = AppBundle::displayName(bundlePath);
    if (launchd.overrides) {
        // The dot keeps neighbours apart: for "com.foo", the label "com.foo.helper" matches but
        // "com.foobar" does not.
        const QString childPrefix = identifier + QLatin1Char('.');
        for (auto it = launchd.overrides->cbegin(); it != launchd.overrides->cend(); ++it) {
            const QString &label = it.key();
            // Labels already taken by a launch job, or by an app handled earlier, are passed over.
            if ((label != identifier && !label.startsWith(childPrefix)) || seen.contains(label)) {
                continue;
            }
            seen.insert(label);
            items << StartupItem{
                label,       name,
                bundlePath,  label,
                it.value(),  apple ? StartupItem::Kind::Managed : StartupItem::Kind::BackgroundApp,
                std::nullopt};
        }
    }
    // Both updater labels are built from the app's identifier, as in "com.foo.ShipIt". Either one
    // being loaded gives a single item.
    if (launchd.loaded.contains(identifier + QStringLiteral("-sparkle-updater")) ||
        launchd.loaded.contains(identifier + QStringLiteral(".ShipIt"))) {
        items << StartupItem{QStringLiteral("updater-") + bundlePath,
                             name,
                             bundlePath,
                             identifier,
                             std::nullopt,
                             StartupItem::Kind::Managed,
                             QStringLiteral("Update helper registered in this session")};
    }
    // Comes last because it looks through `items` for entries that this app has just gained.
    bundled(bundlePath, identifier, items);
}

QList<StartupItem> filePass(const LaunchdState &launchd)
{
    QList<StartupItem> items = loginItems();
    QSet<QString> seen;
    // The positions carry meaning: index 0 allows a job to be switchable, and index 2 makes
    // jobState answer unknown. Reordering the folders would change both.
    const QStringList jobFolders = {userAgents(),
                                    SystemPaths::path(QStringLiteral("/Library/LaunchAgents")),
                                    SystemPaths::path(QStringLiteral("/Library/LaunchDaemons"))};
    for (int index = 0; index < jobFolders.size(); ++index) {
        appendLaunchJobs(jobFolders.at(index), index, launchd, seen, items);
    }
    // The folder order matters when a label fits several apps, since the first app to reach it
    // keeps it.
    const QStringList appFolders = {SystemPaths::path(QStringLiteral("/Applications")),
                                    SystemPaths::path(QStringLiteral("/System/Applications")),
                                    AppPaths::home() + QStringLiteral("/Applications")};
    for (const QString &folder : appFolders) {
        for (const QString &name : entries(folder)) {
            const QString path = folder + QLatin1Char('/') + name;
            if (AppBundle::pathExtension(path) == QLatin1String("app")) {
                appendApp(path, launchd, seen, items);
            }
        }
    }
    sortByName(items);
    return items;
}

} // namespace

QFuture<QList<StartupItem>> scanStartupApps(const StartupToolLimits &limits)
{
    return QtConcurrent::run(pools::userInitiated(),
                             [limits] {
                                 LaunchdState launchd;
                                 try {
                                     launchd.overrides = KelvoTool::overridesSync(limits);
                                 } catch (const std::exception &) {
                                     // No overrides: every job's state is unknown.
                                 }
                                 launchd.loaded = KelvoTool::loadedLabelsSync(limits);
                                 return launchd;
                             })
        .then(pools::utility(), [](const LaunchdState &launchd) { return filePass(launchd); });
}

void sortByName(QList<StartupItem> &items)
{
    const LocalizedOrder order;
    // The sort is stable, so entries of one app that share its name keep the order in which they
    // were found.
    std::stable_sort(items.begin(), items.end(), [&](const StartupItem &a, const StartupItem &b) {
        return order(a.name, b.name);
    });
}

QString userAgents()
{
    static const QString folder = AppPaths::home() + QStringLiteral("/Library/LaunchAgents");
    return folder;
}

bool validUserAgent(const QString &path, const QString &label)
{
    // The parent folder is compared as text, so a file in a subfolder fails. canonicalFilePath()
    // differs from the path when a link lies anywhere along it, and is empty when the file does
    // not exist.
    if (path.left(path.lastIndexOf(QLatin1Char('/'))) != userAgents() ||
        AppBundle::pathExtension(path) != QLatin1String("plist") ||
        QFileInfo(path).canonicalFilePath() != path || !KelvoTool::acceptsLabel(label)) {
        return false;
    }
    const std::optional<FileStatus> status = FileProbe::linkStatus(path);
    if (!status || status->type != FileStatus::Type::Regular ||
        status->owner != UserAccount::realUserId()) {
        return false;
    }
    // Reads the file again instead of relying on the caller's copy, so the label is compared with
    // what is on disk now.
    const std::optional<QVariantMap> job = plist(path);
    if (!job) {
        return false;
    }
    const QVariant jobLabel = job->value(QStringLiteral("Label"));
    return jobLabel.metaType().id() == QMetaType::QString && jobLabel.toString() == label;
}

} // namespace kelvo::BackgroundItemsScanner
