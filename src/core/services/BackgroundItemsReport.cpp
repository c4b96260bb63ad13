// The system's background-task registration report, merged into the startup list.

#include "core/services/BackgroundItemsScanner.h"

#include "core/Concurrency.h"
#include "core/cli/CLIError.h"
#include "core/cli/CLIExecutor.h"
#include "core/models/TextLines.h"
#include "platform/SystemTools.h"
#include "platform/UserAccount.h"

#include <QFileInfo>
#include <QHash>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace kelvo::BackgroundItemsScanner {
namespace {

// Marks the first line of each user's section. detailedItems looks for it to accept a report at
// all, and parseReport uses it to switch sections.
const QString kSectionHeader = QStringLiteral("Records for UID");

// The disposition's words, compared whole: "disallowed" is never "allowed".
std::optional<bool> dispositionState(const QString &disposition)
{
    QStringList words;
    QString word;
    // Only a non-letter pushes a word, so the added space makes sure that the last one is not
    // lost.
    for (const QChar c : disposition.toLower() + QLatin1Char(' ')) {
        if (c.isLetter()) {
            word += c;
        } else if (!word.isEmpty()) {
            words << word;
            word.clear();
        }
    }
    // The words for off win: "[enabled, disallowed]" gives false, "[enabled, allowed]" gives true,
    // and "enabled" without "allowed" stays unknown.
    if (words.contains(QLatin1String("disabled")) || words.contains(QLatin1String("disallowed"))) {
        return false;
    }
    if (words.contains(QLatin1String("enabled"))) {
        return words.contains(QLatin1String("allowed")) ? std::optional<bool>(true) : std::nullopt;
    }
    return std::nullopt;
}

// The record's file, or the app bundle it lies in.
QString recordPath(const QUrl &url)
{
    QString path = url.path();
    // A folder's URL ends in "/"; its path does not.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) {
        path.chop(1);
    }
    // Cuts at the first ".app/", so a nested helper maps to its outermost bundle:
    // "/Applications/A.app/Contents/B.app" becomes "/Applications/A.app". The added slash lets a
    // path that itself ends in ".app" match. merge compares this path with the scan's bundle
    // paths.
    const qsizetype inside = (path + QLatin1Char('/')).indexOf(QLatin1String(".app/"));
    return inside >= 0 ? path.left(inside) + QStringLiteral(".app") : path;
}

std::optional<StartupItem> itemOf(const QHash<QString, QString> &record)
{
    const QString type = record.value(QStringLiteral("Type"));
    const QString name = record.value(QStringLiteral("Name"));
    const QString identifier = record.value(QStringLiteral("Identifier"));
    const QUrl url(record.value(QStringLiteral("URL")), QUrl::StrictMode);
    // The name must hold text and the URL must name a local file. The other three keys need only
    // be present, so an empty disposition still gives an item, with its state unknown.
    if (!record.contains(QStringLiteral("Type")) || name.isEmpty() || !url.isValid() ||
        !url.isLocalFile() || !record.contains(QStringLiteral("Identifier")) ||
        !record.contains(QStringLiteral("Disposition"))) {
        return std::nullopt;
    }
    const QString lowerType = type.toLower();
    // Kelvo itself and the engine's desktop app.
    if (lowerType.contains(QLatin1String("uninstalled")) ||
        identifier.contains(QLatin1String("app.kelvo.mac")) ||
        identifier.contains(QLatin1String("com.zenfo.MoleApp")) ||
        url.path().contains(QLatin1String("/Kelvo.app")) ||
        url.path().contains(QLatin1String("/Mole.app"))) {
        return std::nullopt;
    }
    // An embedded login item belongs to another app, so it is listed as Managed and not as Login.
    const bool login = lowerType.contains(QLatin1String("login item")) &&
                       !lowerType.contains(QLatin1String("embedded"));
    return StartupItem{QStringLiteral("btm-") + identifier,
                       name,
                       recordPath(url),
                       identifier,
                       dispositionState(record.value(QStringLiteral("Disposition"))),
                       login ? StartupItem::Kind::Login : StartupItem::Kind::Managed,
                       QStringLiteral("Managed by macOS")};
}

} // namespace

QFuture<QList<StartupItem>> detailedItems(const StartupToolLimits &limits)
{
    // The limits are copied because the work can outlast this call. An exception thrown inside
    // reaches the caller through the future.
    return QtConcurrent::run(pools::userInitiated(), [limits] {
        const QString report = CLIExecutor::runSync(
            SystemTools::path(QStringLiteral("/usr/bin/sfltool")), {QStringLiteral("dumpbtm")},
            std::nullopt, limits.registrationReport, std::nullopt, true);
        // Tells a failed report from one that merely has nothing for this user, which comes back
        // as an empty list.
        if (!report.contains(kSectionHeader)) {
            throw CLIError::adminRequired(
                QStringLiteral("macOS didn’t return a login item report."));
        }
        return parseReport(report, UserAccount::realUserId());
    });
}

// Reads the report line by line. A section header decides whether the records after it count, a
// "UUID" line opens a new record, and every other line with a colon adds a field to the current
// one.
QList<StartupItem> parseReport(const QString &report, quint32 uid)
{
    const QString ownID = QString::number(uid);
    QHash<QString, QString> record;
    bool kept = false;
    QList<StartupItem> items;
    // The record is cleared even when its section is skipped, so that its fields never leak into
    // the next one.
    const auto flush = [&] {
        if (kept) {
            if (std::optional<StartupItem> item = itemOf(record)) {
                items << *item;
            }
        }
        record.clear();
    };
    for (const QString &line : TextLines::split(report)) {
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        const QString key = TextLines::trimmed(colon < 0 ? line : line.left(colon));
        if (key.contains(kSectionHeader)) {
            // Must run before `kept` changes, because the pending record belongs to the section
            // that ends here.
            flush();
            // A key of "Records for UID 501" leaves "501" to compare with the user's own id.
            const QString id = TextLines::trimmed(key.split(QStringLiteral("UID")).last());
            kept = id == ownID || id == QLatin1String("-2") || id == QLatin1String("0");
        } else if (colon >= 0) {
            // The finished record goes out before this UUID is stored as the first field of the
            // next.
            if (key == QLatin1String("UUID")) {
                flush();
            }
            record.insert(key, TextLines::trimmed(line.mid(colon + 1)));
        }
    }
    // No header or UUID follows the last record, so it is flushed here.
    flush();
    return items;
}

QList<StartupItem> merge(const QList<StartupItem> &scan, const QList<StartupItem> &report)
{
    QList<StartupItem> items = scan;
    for (const StartupItem &record : report) {
        if (!record.path || !QFileInfo::exists(*record.path)) {
            continue;
        }
        // A registration stands in for the helper summary of the same bundle.
        items.removeIf([&](const StartupItem &item) {
            // This has to happen before the check below. A helper is not a login item, so at the
            // same path it would make a managed record count as listed already.
            return item.kind == StartupItem::Kind::Helper && item.path == record.path;
        });
        const bool recordLogin = record.kind == StartupItem::Kind::Login;
        // `items` already holds the records added so far, so duplicates within the report are
        // dropped too. A login record and a managed record for the same bundle can both stay.
        const bool listed = std::any_of(items.cbegin(), items.cend(), [&](const StartupItem &item) {
            return item.id == record.id || (item.path == record.path &&
                                            (item.kind == StartupItem::Kind::Login) == recordLogin);
        });
        if (!listed) {
            items << record;
        }
    }
    sortByName(items);
    return items;
}

} // namespace kelvo::BackgroundItemsScanner
