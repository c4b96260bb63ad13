#include "core/services/UpdateChecker.h"

#include "core/Concurrency.h"
#include "core/cli/CLIError.h"
#include "core/models/JsonReader.h"
#include "platform/SystemTools.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

namespace kelvo {
namespace {

// A bare name and up to two more "/"-separated segments, over the whole text: "$" alone would
// also match before a final line feed.
bool acceptableName(const QString &name)
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("[a-zA-Z0-9][a-zA-Z0-9+@_.-]*(/[a-zA-Z0-9][a-zA-Z0-9+@_.-]*){0,2}")));
    return pattern.match(name).hasMatch() && !name.contains(QLatin1String("..")) &&
           !name.contains(QLatin1Char('\n'));
}

QString installedVersion(const QJsonValue &value)
{
    if (value.isString()) {
        return value.toString();
    }
    if (value.isArray()) {
        QStringList versions;
        for (const QJsonValue &version : value.toArray()) {
            if (!version.isString()) {
                return QStringLiteral("Unknown");
            }
            versions << version.toString();
        }
        return versions.join(QStringLiteral(", "));
    }
    return QStringLiteral("Unknown");
}

} // namespace

std::optional<QString> UpdateChecker::brew()
{
    for (const char *fixed : {"/opt/homebrew/bin/brew", "/usr/local/bin/brew"}) {
        const QString path = SystemTools::path(QString::fromLatin1(fixed));
        const QFileInfo info(path);
        if (info.isFile() && info.isExecutable()) {
            return path;
        }
    }
    return std::nullopt;
}

const CLIExecutor::Environment &UpdateChecker::environment()
{
    static const CLIExecutor::Environment variables{
        {QStringLiteral("PATH"),
         QStringLiteral("/opt/homebrew/bin:/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin")},
        {QStringLiteral("HOMEBREW_NO_ANALYTICS"), QStringLiteral("1")},
        {QStringLiteral("HOMEBREW_NO_INSTALL_CLEANUP"), QStringLiteral("1")},
        {QStringLiteral("NONINTERACTIVE"), QStringLiteral("1")},
    };
    return variables;
}

QFuture<QList<AppUpdateItem>> UpdateChecker::available(double timeoutSeconds)
{
    return QtConcurrent::run(pools::userInitiated(), [timeoutSeconds] {
        const std::optional<QString> path = brew();
        if (!path) {
            throw CLIError::emptyOutput();
        }
        const QString report =
            CLIExecutor::runSync(*path, {QStringLiteral("outdated"), QStringLiteral("--json=v2")},
                                 environment(), timeoutSeconds, std::nullopt, true);
        return parse(report);
    });
}

QList<AppUpdateItem> UpdateChecker::parse(const QString &report)
{
    const QJsonDocument document = JsonReader::parseDocument(report.toUtf8());
    const QJsonObject top = document.object();
    if (!document.isObject() || top.isEmpty() ||
        !(top.contains(QLatin1String("formulae")) || top.contains(QLatin1String("casks")))) {
        throw CLIError::emptyOutput();
    }

    QList<AppUpdateItem> items;
    QSet<QString> seen;
    for (const QString &kind : {QStringLiteral("casks"), QStringLiteral("formulae")}) {
        const QJsonValue list = top.value(kind);
        if (!list.isUndefined() && !list.isArray()) {
            throw CLIError::emptyOutput();
        }
        for (const QJsonValue &value : list.toArray()) {
            if (!value.isObject()) {
                throw CLIError::emptyOutput();
            }
            const QJsonObject entry = value.toObject();
            const QJsonValue name = entry.contains(QLatin1String("token"))
                                        ? entry.value(QLatin1String("token"))
                                        : entry.value(QLatin1String("name"));
            const QJsonValue latest = entry.value(QLatin1String("current_version"));
            if (!name.isString() || !acceptableName(name.toString()) || !latest.isString()) {
                throw CLIError::emptyOutput();
            }
            AppUpdateItem item;
            item.name = name.toString();
            item.id = kind + QLatin1Char('/') + item.name;
            if (seen.contains(item.id)) {
                continue;
            }
            seen.insert(item.id);
            item.version = installedVersion(entry.value(QLatin1String("installed_versions")));
            item.latest = latest.toString();
            item.source = UpdateSource::Homebrew;
            item.isCask = kind == QLatin1String("casks");
            const QJsonValue pinned = entry.value(QLatin1String("pinned"));
            item.pinned = pinned.isBool() && pinned.toBool();
            items << item;
        }
    }
    return items;
}

} // namespace kelvo
