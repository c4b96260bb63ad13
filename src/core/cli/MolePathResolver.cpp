/*
 * Looks for an executable `mo` in the fixed places first and asks `which` only when none of them
 * fits. Both routes end in the same test of the path, and a failure of the search becomes an empty
 * result. resolveAsync() moves the same blocking work to the pool.
 */
#include "core/cli/MolePathResolver.h"

#include "core/Concurrency.h"
#include "core/cli/CLIExecutor.h"
#include "platform/SystemTools.h"

#include <QDir>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

namespace kelvo::MolePathResolver {
namespace {

constexpr double kWhichTimeoutSeconds = 120;

// Existence and the folder test follow links, so a link to an executable file counts.
bool executable(const QString &path)
{
    // QFileInfo would take a relative path from the current folder. The test also rejects the
    // empty text left when `which` prints nothing.
    if (!path.startsWith(QLatin1Char('/'))) {
        return false;
    }
    const QFileInfo info(path);
    return info.exists() && !info.isDir() && info.isExecutable();
}

} // namespace

const QStringList &candidates()
{
    static const QStringList places{
        QStringLiteral("/opt/homebrew/bin/mo"),
        QStringLiteral("/usr/local/bin/mo"),
        QDir::homePath() + QStringLiteral("/.local/bin/mo"),
        QStringLiteral("/usr/bin/mo"),
    };
    return places;
}

std::optional<QString> resolve()
{
    return resolve(candidates());
}

std::optional<QString> resolve(const QStringList &places)
{
    for (const QString &place : places) {
        if (executable(place)) {
            return place;
        }
    }
    QString found;
    try {
        found = CLIExecutor::runSync(SystemTools::path(QStringLiteral("/usr/bin/which")),
                                     {QStringLiteral("mo")}, std::nullopt, kWhichTimeoutSeconds)
                    .trimmed();
    } catch (...) {
        // A failed launch, a timeout and a non-zero exit all count as not found.
        return std::nullopt;
    }
    // The output is only text until this test shows that it names an executable file.
    if (executable(found)) {
        return found;
    }
    return std::nullopt;
}

QFuture<std::optional<QString>> resolveAsync()
{
    return QtConcurrent::run(pools::userInitiated(), [] { return resolve(); });
}

} // namespace kelvo::MolePathResolver
