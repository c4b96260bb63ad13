// "optimize --dry-run" and "optimize": the maintenance preview, and the real run that asks
// for "y" on standard input. The only change the real run makes is inside the sandbox home:
// it removes the home's Library/Caches/com.apple.QuickLook.thumbnailcache.
// Scenario keys under "optimize": "dryRun" (text of the preview), "run" (text of the real run).
//
// The current dialect words its preview as current releases do ("→ DNS cache flushed",
// "◎ lsregister not found", "→ Knowledge database not found"), ends it with the block
// "Dry Run Complete, No Changes Made", "Would apply N optimizations" and the counts, and, since
// one of its tasks fails ("◎ Failed to verify Spotlight index"), exits 1 after the whole
// preview. "taskFails": false leaves that task out, and the dry run exits 0.

#include "Sim.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString thumbnailCache(const mosim::Context &ctx)
{
    return ctx.home + QStringLiteral("/Library/Caches/com.apple.QuickLook.thumbnailcache");
}

QString preview(const mosim::Context &ctx)
{
    const bool cache = QFileInfo(thumbnailCache(ctx)).isDir();
    QString text = QStringLiteral("➤ System maintenance\n"
                                  "  • Rebuild Launch Services database\n"
                                  "  • Flush DNS cache\n"
                                  "  ✓ Spotlight index is healthy\n"
                                  "➤ Caches\n");
    text += cache ? QStringLiteral("  • Clear QuickLook thumbnail cache\n")
                  : QStringLiteral("  • No QuickLook thumbnail cache found\n");
    text += QStringLiteral("  ◎ Time Machine snapshots (not available)\n\n");
    text += QStringLiteral("Dry Run Complete: %1 task(s) would run.\n").arg(cache ? 3 : 2);
    return text;
}

bool taskFails(const mosim::Context &ctx)
{
    const QJsonValue fails = ctx.option(QStringLiteral("taskFails"));
    return fails.isBool() ? fails.toBool() : true;
}

QString currentPreview(const mosim::Context &ctx)
{
    const bool cache = QFileInfo(thumbnailCache(ctx)).isDir();
    QString text = QStringLiteral("Optimize and Check\r\n\r\n"
                                  "➤ System\r\n"
                                  "  → DNS cache flushed\r\n"
                                  "  → Launch Services database rebuilt\r\n");
    if (taskFails(ctx)) {
        text += QStringLiteral("  ◎ Failed to verify Spotlight index\r\n");
    }
    text += QStringLiteral("  ◎ lsregister not found\r\n"
                           "➤ Caches\r\n");
    text += cache ? QStringLiteral("  → QuickLook thumbnail cache cleared\r\n")
                  : QStringLiteral("  → No QuickLook thumbnail cache found\r\n");
    text += QStringLiteral("  → Knowledge database not found\r\n\r\n");
    text += QStringLiteral("Dry Run Complete, No Changes Made\r\n");
    text += QStringLiteral("Would apply %1 optimizations\r\n").arg(cache ? 3 : 2);
    text += QStringLiteral("%1 unchanged | 1 skipped | 1 unavailable | %2 failed\r\n")
                .arg(cache ? 0 : 1)
                .arg(taskFails(ctx) ? 1 : 0);
    return text;
}

int optimize(mosim::Context &ctx)
{
    const QStringList options = ctx.args.mid(1);
    if (options == QStringList{QStringLiteral("--dry-run")}) {
        const QJsonValue text = ctx.option(QStringLiteral("dryRun"));
        if (text.isString()) {
            ctx.out(text.toString());
            return 0;
        }
        if (ctx.current) {
            ctx.out(currentPreview(ctx));
            return taskFails(ctx) ? 1 : 0;
        }
        ctx.out(preview(ctx));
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
    if (cache) {
        ctx.line(QStringLiteral("➤ Caches"));
        ctx.line(QStringLiteral("  ✓ Cleared QuickLook thumbnail cache"));
    }
    ctx.line(QStringLiteral("Maintenance complete: %1 task(s) done.").arg(cache ? 3 : 2));
    return 0;
}

} // namespace

MOSIM_COMMAND("optimize", optimize);
