// "optimize --dry-run" and "optimize": the maintenance preview, and the real run that asks
// for "y" on standard input. The only change the real run makes is inside the sandbox home:
// it removes the home's Library/Caches/com.apple.QuickLook.thumbnailcache.
//
// The preview opens with a "⚙" line about the machine, lists its rows by section (planned,
// done, blocked "✗ … permission denied", skipped "◎" and "→" rows) and closes with its
// "Dry Run Complete" line and "Would apply N tasks", N the planned rows.
//
// The current dialect words its preview as current releases do ("→ DNS cache flushed",
// "◎ lsregister not found", "→ Knowledge database not found"), ends it with the block
// "Dry Run Complete, No Changes Made", "Would apply N optimizations" and the counts, and, since
// one of its tasks fails ("◎ Failed to verify Spotlight index"), exits 1 after the whole
// preview. "taskFails": false leaves that task out, and the dry run exits 0.
//
// Scenario keys under "optimize" (or global):
//   dryRun (text)          printed instead of the built preview
//   applyNothing (bool)    the closing line reads "Would apply 0 …" whatever the rows say
//   changeFromDryRun (n)   from the n-th dry run on (counted in ~/.mo-sim/optimize-dry-runs)
//   change (text)          the preview differs by: "doneTitle" (a done row reworded),
//                          "plannedTitle" (the default; a planned row reworded), "state" (a
//                          planned row shown done), "section" (a section renamed) or
//                          "rowAdded" (one more planned row)
//   run (text)             printed by the real run instead of its report
//   runExit (int)          the real run changes nothing and exits with this code, writing
//   runMessage (text)      this text to standard output

#include "Sim.h"

#include <QDir>
#include <QFileInfo>
#include <QList>

#include <algorithm>

namespace {

struct Row
{
    QString section;
    QString marker;
    QString title;
    bool planned = false;
};

QString thumbnailCache(const mosim::Context &ctx)
{
    return ctx.home + QStringLiteral("/Library/Caches/com.apple.QuickLook.thumbnailcache");
}

bool taskFails(const mosim::Context &ctx)
{
    const QJsonValue fails = ctx.option(QStringLiteral("taskFails"));
    return fails.isBool() ? fails.toBool() : true;
}

// The change this dry run shows, counted only when the scenario asks for one.
QString changeForThisDryRun(const mosim::Context &ctx)
{
    const int from = ctx.option(QStringLiteral("changeFromDryRun")).toInt();
    if (from <= 0 || ctx.countRun(QStringLiteral("optimize-dry-runs")) < from) {
        return {};
    }
    const QString change = ctx.option(QStringLiteral("change")).toString();
    return change.isEmpty() ? QStringLiteral("plannedTitle") : change;
}

QList<Row> classicRows(const mosim::Context &ctx, const QString &change)
{
    const QString system = QStringLiteral("System maintenance");
    const QString caches = change == QStringLiteral("section") ? QStringLiteral("Caches and logs")
                                                               : QStringLiteral("Caches");
    const bool cache = QFileInfo(thumbnailCache(ctx)).isDir();
    QList<Row> rows;
    if (change == QStringLiteral("state")) {
        rows.append(
            {system, QStringLiteral("✓"), QStringLiteral("Rebuild Launch Services database")});
    } else {
        rows.append({system, QStringLiteral("•"),
                     QStringLiteral("Rebuild Launch Services database"), true});
    }
    rows.append({system, QStringLiteral("•"),
                 change == QStringLiteral("plannedTitle")
                     ? QStringLiteral("Flush DNS cache and restart mDNSResponder")
                     : QStringLiteral("Flush DNS cache"),
                 true});
    rows.append({system, QStringLiteral("✓"),
                 change == QStringLiteral("doneTitle")
                     ? QStringLiteral("Spotlight index is healthy (checked again)")
                     : QStringLiteral("Spotlight index is healthy")});
    rows.append({system, QStringLiteral("✗"),
                 QStringLiteral("Repair user folder permissions: permission denied")});
    if (cache) {
        rows.append(
            {caches, QStringLiteral("•"), QStringLiteral("Clear QuickLook thumbnail cache"), true});
    } else {
        rows.append(
            {caches, QStringLiteral("•"), QStringLiteral("No QuickLook thumbnail cache found")});
    }
    rows.append({caches, QStringLiteral("→"), QStringLiteral("Refresh font cache"), true});
    if (change == QStringLiteral("rowAdded")) {
        rows.append({caches, QStringLiteral("•"), QStringLiteral("Purge inactive memory"), true});
    }
    rows.append(
        {caches, QStringLiteral("◎"), QStringLiteral("Time Machine snapshots (not available)")});
    return rows;
}

QList<Row> currentRows(const mosim::Context &ctx, const QString &change)
{
    const QString system = QStringLiteral("System");
    const QString caches = change == QStringLiteral("section") ? QStringLiteral("Caches and logs")
                                                               : QStringLiteral("Caches");
    const bool cache = QFileInfo(thumbnailCache(ctx)).isDir();
    QList<Row> rows;
    rows.append({system, QStringLiteral("→"),
                 change == QStringLiteral("plannedTitle")
                     ? QStringLiteral("DNS cache flushed and mDNSResponder restarted")
                     : QStringLiteral("DNS cache flushed"),
                 true});
    if (change == QStringLiteral("state")) {
        rows.append(
            {system, QStringLiteral("✓"), QStringLiteral("Launch Services database rebuilt")});
    } else {
        rows.append({system, QStringLiteral("→"),
                     QStringLiteral("Launch Services database rebuilt"), true});
    }
    if (taskFails(ctx)) {
        rows.append(
            {system, QStringLiteral("◎"), QStringLiteral("Failed to verify Spotlight index")});
    }
    rows.append({system, QStringLiteral("◎"), QStringLiteral("lsregister not found")});
    rows.append({system, QStringLiteral("→"),
                 change == QStringLiteral("doneTitle")
                     ? QStringLiteral("All preference files valid (42 checked)")
                     : QStringLiteral("All preference files valid")});
    rows.append({system, QStringLiteral("✗"),
                 QStringLiteral("User folder permissions: permission denied")});
    rows.append({caches, QStringLiteral("→"),
                 cache ? QStringLiteral("QuickLook thumbnail cache cleared")
                       : QStringLiteral("No QuickLook thumbnail cache found"),
                 cache});
    if (change == QStringLiteral("rowAdded")) {
        rows.append({caches, QStringLiteral("→"), QStringLiteral("Inactive memory purged"), true});
    }
    rows.append({caches, QStringLiteral("→"), QStringLiteral("Knowledge database not found")});
    return rows;
}

// The rows under their section headings, each line ended by `eol`.
QString body(const QList<Row> &rows, const QString &eol)
{
    QString text;
    QString section;
    for (const Row &row : rows) {
        if (row.section != section) {
            section = row.section;
            text += QStringLiteral("➤ ") + section + eol;
        }
        text += QStringLiteral("  ") + row.marker + QLatin1Char(' ') + row.title + eol;
    }
    return text;
}

qsizetype plannedCount(const mosim::Context &ctx, const QList<Row> &rows)
{
    if (ctx.option(QStringLiteral("applyNothing")).toBool()) {
        return 0;
    }
    return std::count_if(rows.begin(), rows.end(), [](const Row &row) { return row.planned; });
}

QString preview(const mosim::Context &ctx, const QString &change)
{
    const QList<Row> rows = classicRows(ctx, change);
    const qsizetype planned = plannedCount(ctx, rows);
    QString text = QStringLiteral("⚙ macOS 14.5 (23F79) · Apple M2 · 16 GB memory\n");
    text += body(rows, QStringLiteral("\n"));
    text += QStringLiteral("\nDry Run Complete: %1 task(s) would run.\n").arg(planned);
    text += QStringLiteral("Would apply %1 tasks\n").arg(planned);
    return text;
}

QString currentPreview(const mosim::Context &ctx, const QString &change)
{
    const QList<Row> rows = currentRows(ctx, change);
    const qsizetype planned = plannedCount(ctx, rows);
    const QString eol = QStringLiteral("\r\n");
    QString text = QStringLiteral("Optimize and Check\r\n\r\n"
                                  "⚙ macOS 15.1 · Apple M3 · 24 GB memory\r\n\r\n");
    text += body(rows, eol);
    text += QStringLiteral("\r\nDry Run Complete, No Changes Made\r\n");
    text += QStringLiteral("Would apply %1 optimizations\r\n").arg(planned);
    text += QStringLiteral("%1 unchanged | 1 skipped | 2 unavailable | %2 failed\r\n")
                .arg(rows.size() - planned)
                .arg(taskFails(ctx) ? 1 : 0);
    return text;
}

int optimize(mosim::Context &ctx)
{
    const QStringList options = ctx.args.mid(1);
    if (options == QStringList{QStringLiteral("--dry-run")}) {
        const QString change = changeForThisDryRun(ctx);
        const QJsonValue text = ctx.option(QStringLiteral("dryRun"));
        if (text.isString()) {
            ctx.out(text.toString());
            return 0;
        }
        if (ctx.current) {
            ctx.out(currentPreview(ctx, change));
            return taskFails(ctx) ? 1 : 0;
        }
        ctx.out(preview(ctx, change));
        return 0;
    }
    if (!options.isEmpty()) {
        ctx.err(QStringLiteral("usage: mo optimize [--dry-run]\n"));
        return 2;
    }
    ctx.out(QStringLiteral("Run maintenance now? [y/N] "));
    if (QString::fromUtf8(ctx.stdinData).trimmed() != QStringLiteral("y")) {
        ctx.line(QStringLiteral("\nCancelled. Nothing was changed."));
        return 1;
    }
    ctx.line(QString());
    if (!ctx.requireSandbox()) {
        return 1;
    }
    if (const int exit = ctx.option(QStringLiteral("runExit")).toInt(); exit != 0) {
        ctx.line(ctx.option(QStringLiteral("runMessage")).toString());
        return exit;
    }
    const QJsonValue text = ctx.option(QStringLiteral("run"));
    if (text.isString()) {
        ctx.out(text.toString());
        return 0;
    }
    const bool cache = QFileInfo(thumbnailCache(ctx)).isDir();
    if (cache && !QDir(thumbnailCache(ctx)).removeRecursively()) {
        ctx.err(QStringLiteral("optimize: could not clear %1\n").arg(thumbnailCache(ctx)));
        return 1;
    }
    ctx.line(QStringLiteral("➤ System maintenance"));
    ctx.line(QStringLiteral("  ✓ Rebuilt Launch Services database"));
    ctx.line(QStringLiteral("  ✓ Flushed DNS cache"));
    ctx.line(QStringLiteral("➤ Caches"));
    if (cache) {
        ctx.line(QStringLiteral("  ✓ Cleared QuickLook thumbnail cache"));
    }
    ctx.line(QStringLiteral("  ✓ Refreshed font cache"));
    ctx.line(QStringLiteral("Maintenance complete: %1 task(s) done.").arg(cache ? 4 : 3));
    return 0;
}

} // namespace

MOSIM_COMMAND("optimize", optimize);
