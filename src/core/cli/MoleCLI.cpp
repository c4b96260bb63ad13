/*
 * Turns each engine command into a chain of futures. A task on the userInitiated pool checks its
 * input, looks the engine up and builds an Invocation, which the test hook may alter; a
 * synchronous continuation hands that to CLIExecutor, and unwrap() flattens the nested future. The
 * JSON commands add a decoding step on the pool. An exception thrown at one stage skips the
 * ordinary continuations after it and ends up in the returned future. The only state shared
 * between runs is the hook, guarded by its mutex.
 */
#include "core/cli/MoleCLI.h"

#include "core/Concurrency.h"
#include "core/cli/CLIError.h"
#include "core/cli/CLIExecutor.h"
#include "core/cli/EngineDisplay.h"
#include "core/cli/MolePathResolver.h"
#include "core/models/JsonError.h"
#include "core/models/TextLines.h"

#include <QMutex>
#include <QtConcurrent/QtConcurrentRun>

namespace kelvo::MoleCLI {
namespace {

constexpr double kDryRunLimit = 180;
constexpr double kRealRunLimit = 900;
constexpr double kAnalyzeLimit = 300;
constexpr double kReportLimit = 30;
constexpr double kListLimit = 60;

// Guards hookSlot(), which is written by the setter and read on worker threads.
QMutex &hookMutex()
{
    static QMutex mutex;
    return mutex;
}

std::function<void(Invocation &)> &hookSlot()
{
    static std::function<void(Invocation &)> hook;
    return hook;
}

// Throws instead of returning an empty value, so that inside a pool task a failed lookup becomes
// the future's failure and no run starts. It blocks for as long as the lookup takes.
QString resolveEngine()
{
    const std::optional<QString> engine = MolePathResolver::resolve();
    if (!engine) {
        throw CLIError::moleNotFound();
    }
    return *engine;
}

// Last step before a run, and the one place where the hook is applied. Callers pass an engine they
// have already resolved, since nothing is looked up here.
Invocation invocation(const QString &engine, const QStringList &arguments, double limit,
                      bool stdoutOnly, bool confirming = false,
                      const std::optional<QString> &stdinText = std::nullopt)
{
    // Aggregate initialisation goes by position, so these values must keep the order of
    // Invocation's fields.
    Invocation run{engine, arguments, limit, stdoutOnly, confirming, stdinText};
    std::function<void(Invocation &)> hook;
    {
        QMutexLocker lock(&hookMutex());
        // Copied under the lock but called after its release: a hook that called the setter would
        // otherwise deadlock on this non-recursive mutex, and a slow one would hold up other runs.
        hook = hookSlot();
    }
    if (hook) {
        hook(run);
    }
    return run;
}

// One prepared run through CLIExecutor.
QFuture<QString> execute(const Invocation &run)
{
    // This path passes on neither stdinText nor stdoutOnly, so setting them on a confirming run
    // has no effect.
    if (run.confirming) {
        return CLIExecutor::runConfirming(run.engine, run.arguments, std::nullopt,
                                          run.timeoutSeconds);
    }
    return CLIExecutor::run(run.engine, run.arguments, std::nullopt, run.timeoutSeconds,
                            run.stdinText, run.stdoutOnly);
}

// `prepare` runs on the userInitiated pool, where the lookup may block for minutes; it checks
// what it must and returns the run, or throws. The run itself goes through CLIExecutor.
template <typename Prepare> QFuture<QString> start(Prepare prepare)
{
    // The continuation itself returns a future, giving a QFuture<QFuture<QString>>; unwrap()
    // reduces it to the inner result. If prepare throws, execute is not called.
    return QtConcurrent::run(pools::userInitiated(), std::move(prepare))
        .then(QtFuture::Launch::Sync, execute)
        .unwrap();
}

QFuture<QString> startResolved(const QStringList &arguments, double limit, bool stdoutOnly)
{
    // Captured by copy because the task may start after this function and its caller have
    // returned.
    return start([=] { return invocation(resolveEngine(), arguments, limit, stdoutOnly); });
}

// Looks the engine up again at run time and compares path texts. With a preview from
// /usr/local/bin/mo and a lookup that now gives /opt/homebrew/bin/mo, the run is refused, even if
// both lead to the same file.
QFuture<QString> startReal(const QString &engine, const QString &command)
{
    return start([=] {
        // Only the executable whose preview the user reviewed may run for real.
        if (resolveEngine() != engine) {
            throw CLIError::moleNotFound();
        }
        return invocation(engine, {command}, kRealRunLimit, false, true);
    });
}

// The run's output together with the executable it ran.
QFuture<EngineOutput> withEngine(const Invocation &run)
{
    // The path is copied into the continuation because `run` may be gone by the time the output
    // arrives. A failed run skips this step, so its error carries no engine path.
    return execute(run).then(QtFuture::Launch::Sync, [engine = run.engine](const QString &output) {
        return EngineOutput{engine, output};
    });
}

// Trimming serves only the emptiness test; the bytes returned are those of the untrimmed text.
QByteArray jsonBytes(const QString &text)
{
    // A newline alone is no output either.
    if (text.trimmed().isEmpty()) {
        throw CLIError::emptyOutput();
    }
    return text.toUtf8();
}

// Translates only JsonError. The emptyOutput error is raised before the try block and so keeps its
// own kind.
template <typename T, typename Decode> T decodeReport(const QString &text, Decode decode)
{
    const QByteArray bytes = jsonBytes(text);
    try {
        return decode(bytes);
    } catch (const JsonError &error) {
        throw CLIError::parseFailed(error.description());
    }
}

// The maintenance preview's closing line, "Dry Run Complete" at the start of a line.
bool reachesDryRunEnd(const QString &output)
{
    // Escapes go first, since a colour code in front of the words would defeat startsWith(). The
    // match is case-sensitive.
    for (const QString &line : TextLines::split(EngineDisplay::stripEscapeCodes(output))) {
        if (TextLines::trimmed(line).startsWith(QLatin1String("Dry Run Complete"))) {
            return true;
        }
    }
    return false;
}

// Tests one name: "-rf" is refused for its first character, "My-App" passes. The category test
// covers line feed and NUL as control characters, and U+2028 and U+2029 as separators.
bool acceptsAppName(const QString &name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('-'))) {
        return false;
    }
    for (const QChar c : name) {
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control || category == QChar::Separator_Line ||
            category == QChar::Separator_Paragraph) {
            return false;
        }
    }
    return true;
}

} // namespace

QFuture<QString> cleanDryRun()
{
    return cleanDryRunWithEngine().then(QtFuture::Launch::Sync,
                                        [](const EngineOutput &run) { return run.output; });
}

QFuture<EngineOutput> cleanDryRunWithEngine()
{
    // Does not use start(), which passes on only the output: withEngine needs the whole Invocation
    // to report its path.
    return QtConcurrent::run(pools::userInitiated(),
                             [] {
                                 return invocation(
                                     resolveEngine(),
                                     {QStringLiteral("clean"), QStringLiteral("--dry-run")},
                                     kDryRunLimit, false);
                             })
        .then(QtFuture::Launch::Sync, withEngine)
        .unwrap();
}

QFuture<QString> cleanExecute(const QString &engine)
{
    return startReal(engine, QStringLiteral("clean"));
}

QFuture<QString> optimizeDryRun()
{
    return optimizeDryRunWithEngine().then(QtFuture::Launch::Sync,
                                           [](const EngineOutput &run) { return run.output; });
}

QFuture<EngineOutput> optimizeDryRunWithEngine()
{
    return QtConcurrent::run(pools::userInitiated(),
                             [] {
                                 return invocation(
                                     resolveEngine(),
                                     {QStringLiteral("optimize"), QStringLiteral("--dry-run")},
                                     kDryRunLimit, false);
                             })
        .then(QtFuture::Launch::Sync,
              [](const Invocation &run) {
                  // Attached to the inner future, where run.engine is still known. It sees only
                  // CLIErrors of the run itself; a failed lookup never gets here, and a
                  // LaunchError passes by.
                  return withEngine(run).onFailed([engine = run.engine](const CLIError &error) {
                      // Both conditions are needed: a timeout is still a failure, and so is a
                      // non-zero exit whose preview broke off before its closing line.
                      if (error.kind() == CLIError::Kind::NonZeroExit &&
                          reachesDryRunEnd(error.text())) {
                          return EngineOutput{engine, error.text()};
                      }
                      throw error;
                  });
              })
        .unwrap();
}

QFuture<QString> optimizeExecute(const QString &engine)
{
    return startReal(engine, QStringLiteral("optimize"));
}

QFuture<AnalyzePayload> analyzeJSON(const std::optional<QString> &path)
{
    return start([path] {
               QStringList arguments{QStringLiteral("analyze"), QStringLiteral("--json")};
               if (path) {
                   // Checked before the lookup, so "Documents" or an empty text fails at once,
                   // while no path at all runs the command without one.
                   if (!path->startsWith(QLatin1Char('/'))) {
                       throw CLIError::cancelled();
                   }
                   arguments.append(*path);
               }
               return invocation(resolveEngine(), arguments, kAnalyzeLimit, true);
           })
        .then(pools::userInitiated(), [](const QString &text) {
            // Decoding is sent to the pool, so it does not run on whichever thread completes the
            // run.
            return decodeReport<AnalyzePayload>(text, &AnalyzePayload::fromJson);
        });
}

QFuture<StatusSnapshot> statusJSON()
{
    return startResolved({QStringLiteral("status"), QStringLiteral("--json")}, kReportLimit, true)
        .then(pools::userInitiated(), [](const QString &text) {
            return decodeReport<StatusSnapshot>(text, &StatusSnapshot::fromJson);
        });
}

QFuture<QString> historyJSON()
{
    // The text is neither decoded nor tested for emptiness, so a run that prints nothing succeeds
    // with an empty string.
    return startResolved({QStringLiteral("history"), QStringLiteral("--json")}, kReportLimit, true);
}

QFuture<QList<SoftwareApp>> uninstallList()
{
    // Uses jsonBytes() without decodeReport(), which would turn the JsonError into parseFailed.
    return startResolved({QStringLiteral("uninstall"), QStringLiteral("--list")}, kListLimit, true)
        .then(pools::userInitiated(),
              [](const QString &text) { return SoftwareApp::listFromJson(jsonBytes(text)); });
}

QFuture<QString> uninstallDryRun(const QStringList &names, bool withData, bool permanent)
{
    return uninstallDryRunWithEngine(names, withData, permanent)
        .then(QtFuture::Launch::Sync, [](const EngineOutput &run) { return run.output; });
}

QFuture<EngineOutput> uninstallDryRunWithEngine(const QStringList &names, bool withData,
                                                bool permanent)
{
    return QtConcurrent::run(pools::userInitiated(),
                             [=] {
                                 if (!acceptsAppNames(names)) {
                                     throw CLIError::cancelled();
                                 }
                                 QStringList arguments{QStringLiteral("uninstall")};
                                 if (withData) {
                                     arguments.append(QStringLiteral("--with-data"));
                                 }
                                 arguments.append(QStringLiteral("--dry-run"));
                                 if (permanent) {
                                     arguments.append(QStringLiteral("--permanent"));
                                 }
                                 // Names follow the options. For "Foo" with data and not
                                 // permanent, the arguments are uninstall --with-data --dry-run
                                 // Foo.
                                 arguments.append(names);
                                 // "y": the current engine asks before it lists the plan; the
                                 // dry run removes nothing either way.
                                 return invocation(resolveEngine(), arguments, kDryRunLimit, false,
                                                   false, QStringLiteral("y\n"));
                             })
        .then(QtFuture::Launch::Sync, withEngine)
        .unwrap();
}

bool acceptsAppNames(const QStringList &names)
{
    // The emptiness test is needed because all_of is true for an empty list.
    return !names.isEmpty() && std::all_of(names.begin(), names.end(), acceptsAppName);
}

void setInvocationHookForTesting(std::function<void(Invocation &)> hook)
{
    // A run that has already copied the previous hook may still call it after this returns.
    QMutexLocker lock(&hookMutex());
    hookSlot() = std::move(hook);
}

} // namespace kelvo::MoleCLI
