// "clean": the engine's clean-up, acting on the sample caches and logs of the sandbox home.
//
//   clean --dry-run  prints the plan in the engine's text form (sections opened by "➤", one
//                    item line per path with its size) and remembers its paths in
//                    ~/.mo-sim/last-clean-plan.json; with "writeCleanList" it also rewrites
//                    ~/.config/mole/clean-list.txt, listing the same paths with their sizes.
//   clean            reads the consent from standard input; on "y" (and only in the sandbox)
//                    removes exactly the paths the last dry run listed and prints a summary.
//
// Scenario keys, inside "clean" or global:
//   dryRunText (text)      printed instead of the built plan; the plan's paths stay the same
//   writeCleanList (bool)  the dry run also writes the clean-list file
//   cleanListPadding (n)   that file also lists n made-up paths under Library/Caches, for a
//                          list as large as a real machine's; the plan itself stays the same
//   itemMarker (text)      marker of item lines; default "→" as current engine releases
//   newCacheFromDryRun (n) from the n-th dry run on (counted in ~/.mo-sim/clean-dry-runs), a
//                          new cache "Library/Caches/com.mosim.newcomer" appears before the
//                          plan is built, so a plan reviewed earlier no longer matches
//   runDelay (seconds)     the real run waits this long before it removes anything
//   runExit (int)          the real run removes nothing and exits with this code, writing
//   runMessage (text)      this text to standard error
//
// Paths in the engine's whitelist (~/.config/mole/whitelist, one path a line, "~/" for the
// home) and everything under them stay out of the plan. The classic dialect leaves them out
// of the preview too; the current one prints them as "→ TITLE · would skip (whitelist)".
// The current dialect also prints a single file as "→ TITLE · SIZE dry", sums the home's
// Library/Saved Application State under "➤ App leftovers" in one line ("→ Would clean 3 items,
// about 12KB"), erases a scanning line with cursor codes, and ends with a "Developer tools"
// section of lines that only inform ("· scanning 12 entries", "· review with docker system df").
#include "Sim.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QThread>

#include <algorithm>
#include <iterator>

namespace {

struct Entry
{
    QString section;
    QString title;
    QString path; // absolute
    qint64 bytes = 0;
    int files = 0;
    bool whitelisted = false; // never part of the plan
};

// Where the plan's entries come from, in the order the engine reports them.
struct Source
{
    const char *section;
    const char *folder;   // under the home folder
    const char *suffix;   // title suffix; empty: the entry's own name follows the owner
    bool ownCacheFolders; // entries are cache folders one level further down
    bool currentOnly;     // only the current dialect knows this source
    bool summarised;      // printed as one "Would clean" line for the whole section
};

constexpr Source kSources[] = {
    {"User caches", "Library/Caches", " · Cache", false, false, false},
    {"User logs", "Library/Logs", " · Logs", false, false, false},
    {"App caches and logs", "Library/Application Support", "", true, false, false},
    {"App leftovers", "Library/Saved Application State", "", false, true, true},
};

const QStringList kAppCacheFolders{QStringLiteral("Cache"),    QStringLiteral("Code Cache"),
                                   QStringLiteral("GPUCache"), QStringLiteral("CachedData"),
                                   QStringLiteral("logs"),     QStringLiteral("Logs")};

QString sizeText(qint64 bytes)
{
    static const char *units[] = {"KB", "MB", "GB", "TB"};
    if (bytes < 1000) {
        return QString::number(bytes) + QStringLiteral("B");
    }
    double value = static_cast<double>(bytes);
    int unit = -1;
    while (unit < 3 && value >= 999.95) {
        value /= 1000;
        ++unit;
    }
    QString number = QString::number(value, 'f', 1);
    if (number.endsWith(QStringLiteral(".0"))) {
        number.chop(2);
    }
    return number + QString::fromLatin1(units[unit]);
}

QString itemCount(int files)
{
    return QStringLiteral("%1 %2").arg(files).arg(files == 1 ? QStringLiteral("item")
                                                             : QStringLiteral("items"));
}

// Apparent size and file count; links are not followed.
void measure(const QFileInfo &info, Entry &entry)
{
    if (info.isFile()) {
        entry.bytes = info.size();
        entry.files = 1;
        return;
    }
    QDirIterator it(info.filePath(), QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo file = it.fileInfo();
        if (!file.isSymLink()) {
            entry.bytes += file.size();
            ++entry.files;
        }
    }
}

QFileInfoList children(const QString &folder)
{
    return QDir(folder).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// The whitelist's paths, "~/" read as the home folder.
QStringList whitelist(const mosim::Context &ctx)
{
    QFile file(ctx.home + QStringLiteral("/.config/mole/whitelist"));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    QStringList paths;
    for (const QString &raw : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        QString path = raw.trimmed();
        if (path.isEmpty() || path.startsWith(QLatin1Char('#'))) {
            continue;
        }
        if (path.startsWith(QStringLiteral("~/"))) {
            path = ctx.home + path.mid(1);
        }
        while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) {
            path.chop(1);
        }
        paths.append(path);
    }
    return paths;
}

bool protectedBy(const QStringList &whitelist, const QString &path)
{
    return std::any_of(whitelist.begin(), whitelist.end(), [&path](const QString &kept) {
        return path == kept || path.startsWith(kept + QLatin1Char('/'));
    });
}

// Every entry the sandbox home holds now, whitelisted ones marked.
QList<Entry> scanHome(const mosim::Context &ctx)
{
    const QStringList kept = whitelist(ctx);
    QList<Entry> plan;
    for (const Source &source : kSources) {
        if (source.currentOnly && !ctx.current) {
            continue;
        }
        const QString root = ctx.home + QLatin1Char('/') + QString::fromUtf8(source.folder);
        for (const QFileInfo &child : children(root)) {
            if (child.isSymLink()) {
                continue;
            }
            QList<QPair<QFileInfo, QString>> candidates;
            if (source.ownCacheFolders) {
                if (!child.isDir()) {
                    continue;
                }
                for (const QFileInfo &inner : children(child.filePath())) {
                    if (!inner.isSymLink() && kAppCacheFolders.contains(inner.fileName())) {
                        candidates.append(
                            {inner, child.fileName() + QStringLiteral(" · ") + inner.fileName()});
                    }
                }
            } else {
                candidates.append({child, child.fileName() + QString::fromUtf8(source.suffix)});
            }
            for (const auto &[info, title] : candidates) {
                Entry entry{QString::fromUtf8(source.section), title, info.absoluteFilePath()};
                measure(info, entry);
                entry.whitelisted = protectedBy(kept, entry.path);
                if (entry.bytes > 0) {
                    plan.append(entry);
                }
            }
        }
    }
    return plan;
}

QList<Entry> withoutWhitelisted(const QList<Entry> &entries)
{
    QList<Entry> plan;
    std::copy_if(entries.begin(), entries.end(), std::back_inserter(plan),
                 [](const Entry &entry) { return !entry.whitelisted; });
    return plan;
}

QString planFile(const mosim::Context &ctx)
{
    return ctx.simDir() + QStringLiteral("/last-clean-plan.json");
}

QString cleanListFile(const mosim::Context &ctx)
{
    return ctx.home + QStringLiteral("/.config/mole/clean-list.txt");
}

bool writeAtomically(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    file.write(data);
    return file.commit();
}

void rememberPlan(const mosim::Context &ctx, const QList<Entry> &plan)
{
    QJsonArray entries;
    for (const Entry &entry : plan) {
        entries.append(QJsonObject{{QStringLiteral("section"), entry.section},
                                   {QStringLiteral("title"), entry.title},
                                   {QStringLiteral("path"), entry.path},
                                   {QStringLiteral("bytes"), entry.bytes},
                                   {QStringLiteral("files"), entry.files}});
    }
    writeAtomically(planFile(ctx),
                    QJsonDocument(QJsonObject{{QStringLiteral("entries"), entries}}).toJson());
}

QList<Entry> rememberedPlan(const mosim::Context &ctx)
{
    QFile file(planFile(ctx));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    QList<Entry> plan;
    const QJsonArray entries =
        QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("entries")).toArray();
    for (const QJsonValue &value : entries) {
        const QJsonObject o = value.toObject();
        plan.append({o.value(QStringLiteral("section")).toString(),
                     o.value(QStringLiteral("title")).toString(),
                     o.value(QStringLiteral("path")).toString(),
                     o.value(QStringLiteral("bytes")).toInteger(),
                     o.value(QStringLiteral("files")).toInt()});
    }
    return plan;
}

qint64 totalBytes(const QList<Entry> &plan)
{
    qint64 total = 0;
    for (const Entry &entry : plan) {
        total += entry.bytes;
    }
    return total;
}

QByteArray cleanList(const mosim::Context &ctx, const QList<Entry> &plan)
{
    QString text = QStringLiteral("# Mole Cleanup Preview\n");
    text +=
        QStringLiteral("# Generated: %1\n").arg(QDateTime::currentDateTime().toString(Qt::ISODate));
    text += QStringLiteral("# Every path below is removed by a full clean.\n");
    QString section;
    for (const Entry &entry : plan) {
        if (entry.section != section) {
            section = entry.section;
            text += QStringLiteral("\n=== %1 ===\n").arg(section);
        }
        text += QStringLiteral("%1  # %2, %3\n")
                    .arg(entry.path, sizeText(entry.bytes), itemCount(entry.files));
    }
    const int padding = ctx.option(QStringLiteral("cleanListPadding")).toInt();
    if (padding > 0) {
        text += QStringLiteral("\n=== Padding ===\n");
        const QString folder = ctx.home + QStringLiteral("/Library/Caches/com.mosim.padding");
        for (int i = 0; i < padding; ++i) {
            text += folder + QString::number(i % 1000) + QStringLiteral("/entry-") +
                    QString::number(i) + QStringLiteral("  # 4KB, 1 item\n");
        }
    }
    text += QStringLiteral("\n# Summary\n# Items: %1\n# Total: %2\n")
                .arg(plan.size())
                .arg(sizeText(totalBytes(plan)));
    return text.toUtf8();
}

// One item line of the current dialect.
QString currentItemLine(const Entry &entry)
{
    if (entry.whitelisted) {
        return QStringLiteral("  → %1 · would skip (whitelist)").arg(entry.title);
    }
    if (entry.files == 1) {
        return QStringLiteral("  → %1 · %2 dry").arg(entry.title, sizeText(entry.bytes));
    }
    return QStringLiteral("  → %1 · %2, %3 dry")
        .arg(entry.title, itemCount(entry.files), sizeText(entry.bytes));
}

// The lines of one section; false when it has nothing to clean.
bool printSection(const mosim::Context &ctx, const Source &source, const QList<Entry> &entries,
                  const QString &marker)
{
    const QString section = QString::fromUtf8(source.section);
    QList<Entry> own;
    std::copy_if(entries.begin(), entries.end(), std::back_inserter(own),
                 [&section](const Entry &entry) { return entry.section == section; });
    const QList<Entry> rows = withoutWhitelisted(own);
    if (!ctx.current) {
        for (const Entry &entry : rows) {
            ctx.line(QStringLiteral("  %1 %2 · %3, %4 dry")
                         .arg(marker, entry.title, itemCount(entry.files), sizeText(entry.bytes)));
        }
        return !rows.isEmpty();
    }
    // The scanning line goes again once the section is read.
    ctx.line(QStringLiteral("  ⠋ Scanning %1…").arg(section.toLower()));
    ctx.out(QStringLiteral("\x1b[1A\x1b[2K"));
    if (source.summarised) {
        int files = 0;
        for (const Entry &entry : rows) {
            files += entry.files;
        }
        if (!rows.isEmpty()) {
            ctx.line(QStringLiteral("  → Would clean %1, about %2")
                         .arg(itemCount(files), sizeText(totalBytes(rows))));
        }
    } else {
        for (const Entry &entry : own) {
            ctx.line(currentItemLine(entry));
        }
    }
    return !rows.isEmpty();
}

void printPlan(const mosim::Context &ctx, const QList<Entry> &entries, bool listWritten)
{
    QString marker = ctx.option(QStringLiteral("itemMarker")).toString();
    if (marker.isEmpty()) {
        marker = QStringLiteral("→");
    }
    const QList<Entry> plan = withoutWhitelisted(entries);
    ctx.line(QStringLiteral("Clean Your Mac"));
    ctx.line(QString());
    ctx.line(QStringLiteral("Dry run mode: showing what would be removed, nothing is deleted."));
    int sections = 0;
    for (const Source &source : kSources) {
        if (source.currentOnly && !ctx.current) {
            continue;
        }
        ctx.line(QString());
        ctx.line(QStringLiteral("➤ ") + QString::fromUtf8(source.section));
        if (printSection(ctx, source, entries, marker)) {
            ++sections;
        } else {
            ctx.line(QStringLiteral("  ✓ Nothing to clean"));
        }
    }
    if (ctx.current) {
        ctx.line(QString());
        ctx.line(QStringLiteral("➤ Developer tools"));
        ctx.line(QStringLiteral("  • Xcode runtime volumes · scanning 12 entries"));
        ctx.line(QStringLiteral("  → Docker · review with docker system df"));
    }
    ctx.line(QString());
    ctx.line(QString(68, QLatin1Char('=')));
    ctx.line(QStringLiteral("Dry run complete - no changes made"));
    ctx.line(QStringLiteral("Potential space: %1 | Items: %2 | Categories: %3")
                 .arg(sizeText(totalBytes(plan)))
                 .arg(plan.size())
                 .arg(sections));
    if (listWritten) {
        ctx.line(QStringLiteral("Detailed file list: ~/.config/mole/clean-list.txt"));
    }
}

// Counts the dry runs and plants the newcomer cache once the scenario's turn has come.
void changeHomeForThisDryRun(const mosim::Context &ctx)
{
    const int from = ctx.option(QStringLiteral("newCacheFromDryRun")).toInt();
    if (!ctx.sandboxed || from <= 0) {
        return;
    }
    if (ctx.countRun(QStringLiteral("clean-dry-runs")) >= from) {
        const QString folder = ctx.home + QStringLiteral("/Library/Caches/com.mosim.newcomer");
        QDir().mkpath(folder);
        QFile blob(folder + QStringLiteral("/blob"));
        if (blob.open(QIODevice::WriteOnly)) {
            blob.write(QByteArray(4096, 'n'));
        }
    }
}

int dryRun(mosim::Context &ctx)
{
    changeHomeForThisDryRun(ctx);
    const QList<Entry> entries = scanHome(ctx);
    const QList<Entry> plan = withoutWhitelisted(entries);
    bool listWritten = false;
    if (ctx.option(QStringLiteral("writeCleanList")).toBool() && ctx.requireSandbox()) {
        listWritten = writeAtomically(cleanListFile(ctx), cleanList(ctx, plan));
    }
    if (ctx.sandboxed) {
        rememberPlan(ctx, plan);
    }
    const QJsonValue text = ctx.option(QStringLiteral("dryRunText"));
    if (text.isString()) {
        ctx.out(text.toString());
    } else {
        printPlan(ctx, entries, listWritten);
    }
    return 0;
}

// Only paths inside the home folder, never the home itself; a link goes, not its target.
bool removeInsideHome(const mosim::Context &ctx, const QString &path)
{
    const QFileInfo info(path);
    const QString home = QDir(ctx.home).canonicalPath();
    const QString parent = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (!info.isAbsolute() || home.isEmpty() || parent.isEmpty() ||
        !(parent == home || parent.startsWith(home + QLatin1Char('/'))) ||
        info.fileName() == QStringLiteral("..") || info.fileName() == QStringLiteral(".")) {
        return false;
    }
    if (info.isSymLink() || !info.isDir()) {
        return QFile::remove(path);
    }
    return QDir(path).removeRecursively();
}

int realRun(mosim::Context &ctx)
{
    if (!ctx.stdinData.startsWith('y')) {
        ctx.err(QStringLiteral("Cleanup cancelled: no confirmation received.\n"));
        return 1;
    }
    if (!ctx.requireSandbox()) {
        return 1;
    }
    const double delay = ctx.option(QStringLiteral("runDelay")).toDouble();
    if (delay > 0) {
        QThread::usleep(static_cast<unsigned long>(delay * 1e6));
    }
    const QJsonValue failure = ctx.option(QStringLiteral("runExit"));
    if (failure.isDouble()) {
        ctx.err(ctx.option(QStringLiteral("runMessage")).toString());
        return failure.toInt();
    }
    const QList<Entry> plan = rememberedPlan(ctx);
    if (plan.isEmpty()) {
        ctx.line(QStringLiteral("Nothing to clean."));
        return 0;
    }
    ctx.line(QStringLiteral("Cleaning…"));
    qint64 freed = 0;
    int cleaned = 0;
    int failed = 0;
    QString section;
    for (const Entry &entry : plan) {
        if (entry.section != section) {
            section = entry.section;
            ctx.line(QString());
            ctx.line(QStringLiteral("➤ ") + section);
        }
        const QFileInfo info(entry.path);
        if (!info.exists() && !info.isSymLink()) {
            ctx.line(QStringLiteral("  ○ %1 · already gone").arg(entry.title));
        } else if (removeInsideHome(ctx, entry.path)) {
            ctx.line(QStringLiteral("  ✓ %1 · %2").arg(entry.title, sizeText(entry.bytes)));
            freed += entry.bytes;
            ++cleaned;
        } else {
            ctx.line(QStringLiteral("  ✗ %1 · could not be removed").arg(entry.title));
            ++failed;
        }
    }
    QFile::remove(planFile(ctx));
    ctx.line(QString());
    ctx.line(QString(68, QLatin1Char('=')));
    ctx.line(QStringLiteral("Cleanup complete"));
    ctx.line(
        QStringLiteral("Space freed: %1 | Items cleaned: %2").arg(sizeText(freed)).arg(cleaned));
    return failed == 0 ? 0 : 1;
}

int clean(mosim::Context &ctx)
{
    if (ctx.args.contains(QStringLiteral("--dry-run"))) {
        return dryRun(ctx);
    }
    return realRun(ctx);
}

} // namespace

MOSIM_COMMAND("clean", clean);
