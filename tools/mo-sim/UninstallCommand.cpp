// "uninstall": the installed-app list ("--list") and the removal plan ("--dry-run"); the apps
// and the plan's wording are in UninstallPlan.h.

#include "UninstallPlan.h"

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
    QJsonArray list;
    for (const App &app : installedApps(ctx)) {
        list.append(app.entry);
    }
    ctx.out(QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)) +
            QLatin1Char('\n'));
    return 0;
}

int dryRun(mosim::Context &ctx, const Request &request, const QList<App> &apps)
{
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
