// "uninstall": the installed-app list ("--list") and the removal plan ("--dry-run"); the apps
// and the plan's wording are in UninstallPlan.h.
//
// The current dialect's dry run lists the matched apps as numbered rows, asks "Proceed with
// uninstallation? [y/N] " and reads a line of standard input: anything but "y" prints
// "Aborted." and nothing more. Then come the plan block, the one-key prompt line, a divider,
// "Uninstall dry run complete", "Would remove …", a divider and "[DRY RUN] Would refresh
// LaunchServices and update Dock entries".

#include "UninstallPlan.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

using mosim::uninstall::App;
using mosim::uninstall::installedApps;
using mosim::uninstall::matchApps;
using mosim::uninstall::planText;

struct Request
{
    bool list = false;
    bool dryRun = false;
    bool withData = false;
    bool permanent = false;
    QStringList names;
};

std::optional<Request> parseRequest(const mosim::Context &ctx)
{
    Request request;
    for (const QString &arg : ctx.args.mid(1)) {
        if (arg == QStringLiteral("--list")) {
            request.list = true;
        } else if (arg == QStringLiteral("--dry-run")) {
            request.dryRun = true;
        } else if (arg == QStringLiteral("--with-data")) {
            request.withData = true;
        } else if (arg == QStringLiteral("--permanent")) {
            request.permanent = true;
        } else if (arg.startsWith(QLatin1Char('-'))) {
            ctx.err(QStringLiteral("uninstall: unknown option %1\n").arg(arg));
            return std::nullopt;
        } else {
            request.names.append(arg);
        }
    }
    return request;
}

int listApps(mosim::Context &ctx)
{
    // Left by a removal whose scenario says the next list fails.
    if (ctx.option(QStringLiteral("listFailsAfterRemoval")).toBool() &&
        QFileInfo::exists(ctx.simDir() + QStringLiteral("/list-fails"))) {
        ctx.err(QStringLiteral("uninstall: the app index is being rebuilt, try again\n"));
        return 1;
    }
    QJsonArray list;
    for (const App &app : installedApps(ctx)) {
        list.append(app.entry);
    }
    ctx.out(QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)) +
            QLatin1Char('\n'));
    return 0;
}

bool agreed(const QString &answer)
{
    return answer == QStringLiteral("y") || answer == QStringLiteral("Y");
}

int currentDryRun(mosim::Context &ctx, const Request &request, const QList<App> &apps)
{
    using namespace mosim::uninstall;
    ctx.out(numberedList(apps));
    ctx.line(QString());
    ctx.out(QString::fromUtf8(kQuestion));
    const QString answer = QString::fromUtf8(ctx.stdinData).section(QLatin1Char('\n'), 0, 0);
    ctx.line(QString());
    if (!agreed(answer.trimmed())) {
        ctx.line(QStringLiteral("Aborted."));
        return 0;
    }
    ctx.out(filesBlock(apps, request.withData));
    ctx.line(currentPrompt(apps, request.withData, false));
    const QString divider(70, QLatin1Char('='));
    ctx.line(divider);
    ctx.line(QStringLiteral("Uninstall dry run complete"));
    ctx.line(QStringLiteral("Would remove %1 %2, %3")
                 .arg(apps.size())
                 .arg(apps.size() == 1 ? QStringLiteral("app") : QStringLiteral("apps"))
                 .arg(compactSize(removedBytes(apps, request.withData))));
    ctx.line(divider);
    ctx.line(QStringLiteral("[DRY RUN] Would refresh LaunchServices and update Dock entries"));
    return 0;
}

int dryRun(mosim::Context &ctx, const Request &request, const QList<App> &apps)
{
    if (ctx.current) {
        return currentDryRun(ctx, request, apps);
    }
    ctx.out(planText(apps, request.withData));
    ctx.line(QString());
    ctx.line(QStringLiteral("Dry run complete: %1 app(s) would be %2. Nothing was removed.")
                 .arg(apps.size())
                 .arg(request.permanent ? QStringLiteral("deleted permanently")
                                        : QStringLiteral("moved to the Trash")));
    return 0;
}

// The interactive removal (the prompt on the terminal) lives in UninstallSession.cpp.
int removeInteractively(mosim::Context &ctx, const Request &, const QList<App> &)
{
    if (auto h = mosim::find(QStringLiteral("uninstall-interactive"))) {
        return h(ctx);
    }
    ctx.err(
        QStringLiteral("uninstall: the interactive removal is not available in this stand-in\n"));
    return 1;
}

int uninstall(mosim::Context &ctx)
{
    const std::optional<Request> request = parseRequest(ctx);
    if (!request) {
        return 2;
    }
    if (request->list) {
        return listApps(ctx);
    }
    if (request->names.isEmpty()) {
        ctx.err(
            QStringLiteral("usage: mo uninstall [--with-data] [--dry-run] [--permanent] app...\n"));
        return 2;
    }
    const std::optional<QList<App>> apps = matchApps(ctx, request->names);
    if (!apps) {
        return 1;
    }
    return request->dryRun ? dryRun(ctx, *request, *apps)
                           : removeInteractively(ctx, *request, *apps);
}

} // namespace

MOSIM_COMMAND("uninstall", uninstall);
