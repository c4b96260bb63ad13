/*
 * Turns a scenario's app list, or the bundles found on disk, into App values, picks out the ones
 * asked for by name and words their removal as text. The usual path is matchApps, which calls
 * installedApps, then one of the text builders, with removedFiles giving the flat list of paths
 * that a removal works through. Nothing here deletes a file or keeps state between calls. Sizes in
 * the plan and prompt are measured on disk at each call, so those texts have to be built before
 * the removal starts.
 */
#include "UninstallPlan.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>

#include <plist/plist.h>

#include <cstdlib>

#include <algorithm>

namespace mosim::uninstall {
namespace {

// A value that is missing or not an array gives an empty list. An item that is not a string still
// takes its place, as an empty string.
QStringList texts(const QJsonValue &value)
{
    QStringList result;
    for (const QJsonValue &item : value.toArray()) {
        result.append(item.toString());
    }
    return result;
}

// A text value of the bundle's Info.plist (XML or binary).
std::optional<QString> infoText(const QString &bundle, const char *key)
{
    QFile file(bundle + QStringLiteral("/Contents/Info.plist"));
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    // Reads at most 1 MiB, which also keeps the length well within uint32_t. A longer file is cut
    // off there, and if the parser then yields no root the result is the same as for a missing
    // key.
    const QByteArray bytes = file.read(1 << 20);
    const auto length = static_cast<uint32_t>(bytes.size());
    plist_t root = nullptr;
    if (plist_is_binary(bytes.constData(), length)) {
        plist_from_bin(bytes.constData(), length, &root);
    } else {
        plist_from_xml(bytes.constData(), length, &root);
    }
    std::optional<QString> value;
    if (root && plist_get_node_type(root) == PLIST_DICT) {
        plist_t node = plist_dict_get_item(root, key);
        if (node && plist_get_node_type(node) == PLIST_STRING) {
            char *text = nullptr;
            plist_get_string_val(node, &text);
            // An empty text counts as absent, so the caller's fallback applies and an identifier
            // is never empty.
            if (text && *text) {
                value = QString::fromUtf8(text);
            }
            // libplist hands out its own copy of the string, which the caller has to free. The
            // node itself belongs to root and goes with it below.
            std::free(text);
        }
    }
    plist_free(root);
    return value;
}

// An app bundle as the engine lists it, with the leftovers its removal takes.
App bundleApp(const Context &ctx, const QFileInfo &bundle)
{
    App app;
    const QString path = bundle.absoluteFilePath();
    const std::optional<QString> id = infoText(path, "CFBundleIdentifier");
    app.entry = {{QStringLiteral("name"),
                  infoText(path, "CFBundleName").value_or(bundle.completeBaseName())},
                 {QStringLiteral("source"), QStringLiteral("Manual")},
                 {QStringLiteral("path"), path},
                 {QStringLiteral("size"), sizeText(bytesUnder(path))}};
    app.files.append(path);
    // The leftover paths are built from the identifier. Without one they would name the shared
    // folders themselves, such as Library/Caches/, so only the bundle is listed.
    if (!id) {
        return app;
    }
    app.entry.insert(QStringLiteral("bundle_id"), *id);
    const QString library = ctx.home + QStringLiteral("/Library/");
    // Only leftovers that exist now are listed, so the plan has no lines for absent files.
    const auto existing = [&](const QString &relative, QStringList &into) {
        if (QFileInfo::exists(library + relative)) {
            into.append(library + relative);
        }
    };
    existing(QStringLiteral("Caches/") + *id, app.files);
    existing(QStringLiteral("Logs/") + *id, app.files);
    existing(QStringLiteral("Saved Application State/") + *id + QStringLiteral(".savedState"),
             app.files);
    existing(QStringLiteral("Application Support/") + *id, app.data);
    existing(QStringLiteral("Preferences/") + *id + QStringLiteral(".plist"), app.data);
    return app;
}

QString fileLine(const QString &path)
{
    return QStringLiteral("  ✓ %1 , %2\n").arg(path, sizeText(bytesUnder(path)));
}

} // namespace

QString App::name() const
{
    return entry.value(QStringLiteral("name")).toString();
}

QString App::engineName() const
{
    // Only a string overrides the name; a missing, null or numeric value falls back to it.
    const QJsonValue uninstallName = entry.value(QStringLiteral("uninstall_name"));
    return uninstallName.isString() ? uninstallName.toString() : name();
}

QString App::path() const
{
    return entry.value(QStringLiteral("path")).toString();
}

QString sizeText(qint64 bytes)
{
    static const char *kUnits[] = {"KB", "MB", "GB", "TB"};
    if (bytes < 1000) {
        return QStringLiteral("%1 B").arg(bytes);
    }
    double value = bytes;
    // Starts below the table because the first division already means KB, and values under 1000
    // have returned by now. 2000000 is divided twice, giving 2.0 and index 1, "2.0 MB". The bound
    // of 3 keeps the index inside the table, so 5000 TB stays "5000.0 TB".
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
    // isDir follows links, so a link to a folder needs its own test or its target would be
    // counted. A path that does not exist ends up here too and gives 0.
    if (!info.isDir() || info.isSymLink()) {
        return info.isSymLink() ? 0 : info.size();
    }
    qint64 total = 0;
    QDirIterator it(path, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        // The iterator does not descend into linked folders, but it does return links to files,
        // whose size would be that of the target.
        if (!it.fileInfo().isSymLink()) {
            total += it.fileInfo().size();
        }
    }
    return total;
}

QList<App> installedApps(const Context &ctx)
{
    QList<App> apps;
    const QJsonValue listed = ctx.option(QStringLiteral("apps"));
    // An array, even an empty one, replaces the folder scan completely.
    if (listed.isArray()) {
        for (const QJsonValue &value : listed.toArray()) {
            QJsonObject entry = value.toObject();
            App app;
            // take removes both keys from the entry, so "--list" prints it without them.
            app.files = texts(entry.take(QStringLiteral("files")));
            app.data = texts(entry.take(QStringLiteral("data")));
            app.entry = entry;
            // An app that names no files still removes its own bundle.
            if (app.files.isEmpty() && !app.path().isEmpty()) {
                app.files.append(app.path());
            }
            // A removed bundle of the sandbox is no longer installed.
            if (app.path().startsWith(ctx.home + QLatin1Char('/')) &&
                !QFileInfo::exists(app.path())) {
                continue;
            }
            apps.append(app);
        }
        return apps;
    }
    QStringList folders{ctx.home + QStringLiteral("/Applications")};
    for (const QString &folder : texts(ctx.option(QStringLiteral("folders")))) {
        folders << (QDir::isAbsolutePath(folder) ? folder : ctx.home + QLatin1Char('/') + folder);
    }
    for (const QString &folder : folders) {
        const QFileInfoList bundles = QDir(folder).entryInfoList(
            {QStringLiteral("*.app")}, QDir::Dirs, QDir::Name | QDir::IgnoreCase);
        for (const QFileInfo &bundle : bundles) {
            apps.append(bundleApp(ctx, bundle));
        }
    }
    return apps;
}

std::optional<QList<App>> matchApps(const Context &ctx, const QStringList &names)
{
    const QList<App> apps = installedApps(ctx);
    QList<App> matched;
    for (const QString &name : names) {
        // The match is exact and case-sensitive, and the first app in list order wins. A name
        // given twice yields the app twice.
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

QString planText(const QList<App> &apps, bool withData, bool changed)
{
    QString text = QStringLiteral("Matched %1 app(s):\n").arg(apps.size());
    for (const App &app : apps) {
        text += QStringLiteral("  • %1\n").arg(app.name());
    }
    return text + QLatin1Char('\n') + filesBlock(apps, withData, changed);
}

QString compactSize(qint64 bytes)
{
    return sizeText(bytes).remove(QLatin1Char(' '));
}

QString numberedList(const QList<App> &apps, bool renamed)
{
    QString text = QStringLiteral("Matched %1 app(s):\n").arg(apps.size());
    for (qsizetype i = 0; i < apps.size(); ++i) {
        qint64 bytes = 0;
        // Personal data is left out of a row's size even when it is to be removed, so the prompt's
        // total can exceed the sum of the rows.
        for (const QString &file : apps[i].files) {
            bytes += bytesUnder(file);
        }
        // The engine matches by the name it was given, and lists the app under it.
        const QString name = renamed && i == 0 ? apps[i].engineName() + QStringLiteral(" Helper")
                                               : apps[i].engineName();
        text += QStringLiteral("  %1. %2  %3  |  Last: 2w ago\n")
                    .arg(i + 1)
                    .arg(name, compactSize(bytes));
    }
    return text;
}

QStringList removedFiles(const QList<App> &apps, bool withData)
{
    QStringList files;
    for (const App &app : apps) {
        // Each app's files come before its data, the order in which filesBlock prints them when
        // data is included.
        files += app.files;
        if (withData) {
            files += app.data;
        }
    }
    return files;
}

qint64 removedBytes(const QList<App> &apps, bool withData)
{
    qint64 total = 0;
    for (const QString &file : removedFiles(apps, withData)) {
        total += bytesUnder(file);
    }
    return total;
}

QString currentPrompt(const QList<App> &apps, bool withData, bool running)
{
    return QStringLiteral("➤ Remove %1 %2, %3%4  Enter confirm, ESC cancel: ")
        .arg(apps.size())
        .arg(apps.size() == 1 ? QStringLiteral("app") : QStringLiteral("apps"))
        .arg(compactSize(removedBytes(apps, withData)))
        .arg(running ? QStringLiteral(" [Running]") : QString());
}

QString filesBlock(const QList<App> &apps, bool withData, bool changed)
{
    QString text = QStringLiteral("Files to be removed:\n");
    // Collected across all apps, so the kept data follows the last file line instead of splitting
    // the block.
    QStringList kept;
    for (const App &app : apps) {
        for (const QString &file : app.files) {
            text += fileLine(file);
        }
        for (const QString &data : app.data) {
            if (withData) {
                text += fileLine(data);
            } else {
                kept.append(data);
            }
        }
    }
    // The added line is text only: removedFiles does not return it, so it changes neither the
    // total nor what gets removed.
    if (changed && !apps.isEmpty()) {
        // Something appeared since the dry run.
        text += QStringLiteral("  ✓ %1/Library/Caches/%2.updater , 4.0 KB\n")
                    .arg(QDir::homePath(), apps.first().name());
    }
    if (!kept.isEmpty()) {
        text += QStringLiteral("Personal data kept:\n");
        for (const QString &data : kept) {
            text += QStringLiteral("  • %1\n").arg(data);
        }
    }
    return text;
}

} // namespace mosim::uninstall
