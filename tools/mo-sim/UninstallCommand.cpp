// "uninstall": the installed-app list ("--list") and the removal plan ("--dry-run").
//
// Apps come from the scenario's "uninstall": {"apps": [...]}; each app is a list entry
// ({"name", "bundle_id", "source", "uninstall_name", "path", "size"}) plus what its removal
// takes: "files" (removed with the app) and "data" (personal data, removed only with
// "--with-data"). Without a scenario list the apps are the home folder's Applications/*.app.
// The engine is given an app's uninstall_name, else its name.

#include "Sim.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

QString sizeText(qint64 bytes)
{
    static const char *kUnits[] = {"KB", "MB", "GB", "TB"};
    if (bytes < 1000) {
        return QStringLiteral("%1 B").arg(bytes);
    }
    double value = bytes;
    int unit = -1;
    while (value >= 1000 && unit < 3) {
        value /= 1000;
        ++unit;
    }
    return QStringLiteral("%1 %2").arg(value, 0, 'f', 1).arg(QString::fromLatin1(kUnits[unit]));
}

qint64 bytesUnder(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isDir() || info.isSymLink()) {
        return info.isSymLink() ? 0 : info.size();
    }
    qint64 total = 0;
    QDirIterator it(path, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        if (!it.fileInfo().isSymLink()) {
            total += it.fileInfo().size();
        }
    }
    return total;
}

struct App
{
    QJsonObject entry; // as "--list" prints it
    QStringList files;
    QStringList data;

    QString engineName() const
    {
        const QJsonValue name = entry.value(QStringLiteral("uninstall_name"));
        return name.isString() ? name.toString() : entry.value(QStringLiteral("name")).toString();
    }
    QString path() const { return entry.value(QStringLiteral("path")).toString(); }
};

QStringList texts(const QJsonValue &value)
{
    QStringList result;
    for (const QJsonValue &item : value.toArray()) {
        result.append(item.toString());
    }
    return result;
}

QList<App> installedApps(const mosim::Context &ctx)
{
    QList<App> apps;
    const QJsonValue listed = ctx.option(QStringLiteral("apps"));
    if (listed.isArray()) {
        for (const QJsonValue &value : listed.toArray()) {
            QJsonObject entry = value.toObject();
            App app;
            app.files = texts(entry.take(QStringLiteral("files")));
            app.data = texts(entry.take(QStringLiteral("data")));
            app.entry = entry;
            if (app.files.isEmpty() && !app.path().isEmpty()) {
                app.files.append(app.path());
            }
            apps.append(app);
        }
        return apps;
    }
    const QString folder = ctx.home + QStringLiteral("/Applications");
    const QFileInfoList bundles = QDir(folder).entryInfoList({QStringLiteral("*.app")}, QDir::Dirs,
                                                             QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &bundle : bundles) {
        App app;
        app.entry = {{QStringLiteral("name"), bundle.completeBaseName()},
                     {QStringLiteral("source"), QStringLiteral("Manual")},
                     {QStringLiteral("path"), bundle.absoluteFilePath()},
                     {QStringLiteral("size"), sizeText(bytesUnder(bundle.absoluteFilePath()))}};
        app.files.append(bundle.absoluteFilePath());
        apps.append(app);
    }
    return apps;
}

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

// The apps the names stand for, in the names' order; nothing when one name matches no app.
std::optional<QList<App>> matchApps(const mosim::Context &ctx, const QStringList &names)
{
    const QList<App> apps = installedApps(ctx);
    QList<App> matched;
    for (const QString &name : names) {
        const auto found = std::find_if(apps.begin(), apps.end(),
                                        [&](const App &app) { return app.engineName() == name; });
        if (found == apps.end()) {
            ctx.err(QStringLiteral("uninstall: no installed app named %1\n").arg(name));
            return std::nullopt;
        }
        matched.append(*found);
    }
    return matched;
}

// What the removal takes, the same for the dry run and the real removal: the matched apps,
// then the "Files to be removed:" block and the personal data that stays.
QString planText(const QList<App> &apps, const Request &request)
{
    QString text = QStringLiteral("Matched %1 app(s):\n").arg(apps.size());
    for (const App &app : apps) {
        text += QStringLiteral("  • %1\n").arg(app.entry.value(QStringLiteral("name")).toString());
    }
    text += QStringLiteral("\nFiles to be removed:\n");
    QStringList kept;
    for (const App &app : apps) {
        for (const QString &file : app.files) {
            text += QStringLiteral("  ✓ %1 , %2\n").arg(file, sizeText(bytesUnder(file)));
        }
        for (const QString &data : app.data) {
            if (request.withData) {
                text += QStringLiteral("  ✓ %1 , %2\n").arg(data, sizeText(bytesUnder(data)));
            } else {
                kept.append(data);
            }
        }
    }
    if (!kept.isEmpty()) {
        text += QStringLiteral("Personal data kept:\n");
        for (const QString &data : kept) {
            text += QStringLiteral("  • %1\n").arg(data);
        }
    }
    return text;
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
    ctx.out(planText(apps, request));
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
