#pragma once

// The engine's commands, one asynchronous operation each. Every operation looks the engine up
// again off the GUI thread (none found: CLIError::moleNotFound, nothing runs) and runs it with
// a fixed argument list and time limit through CLIExecutor. Runner failures (LaunchError,
// CLIError::timedOut, CLIError::nonZeroExit carrying both streams) reach the caller unchanged.
// Nothing is cached and nothing is serialised: two commands may run at once.

#include "core/models/AnalyzePayload.h"
#include "core/models/SoftwareApp.h"
#include "core/models/StatusSnapshot.h"

#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace kelvo::MoleCLI {

// "clean" "--dry-run", 180 s; standard output then standard error, escape codes kept.
QFuture<QString> cleanDryRun();

// A run's output together with the executable that produced it.
struct EngineOutput
{
    QString engine;
    QString output;
};
// cleanDryRun, reporting the engine it really ran: a review is tied to that executable, not to
// one looked up a moment earlier.
QFuture<EngineOutput> cleanDryRunWithEngine();
// "clean", 900 s, answering "y"; the joined text without escape codes. `engine` is the path
// that produced the reviewed preview: when the engine found now is another, or none, the run
// is refused with CLIError::moleNotFound.
QFuture<QString> cleanExecute(const QString &engine);

// "optimize" "--dry-run" and "optimize", as the two clean commands. Current releases exit 1
// from the dry run whenever a task failed, after printing the whole preview: a non-zero exit
// whose output reaches its "Dry Run Complete" line is a preview all the same.
QFuture<QString> optimizeDryRun();
// optimizeDryRun, reporting the engine it really ran: a maintenance run is tied to the
// executable whose preview the user reviewed.
QFuture<EngineOutput> optimizeDryRunWithEngine();
QFuture<QString> optimizeExecute(const QString &engine);

// "analyze" "--json" [path], 300 s, standard output only. The path must be absolute; any other
// text is refused with CLIError::cancelled before anything runs, so it never reaches the
// engine as an option.
QFuture<AnalyzePayload> analyzeJSON(const std::optional<QString> &path = std::nullopt);
// "status" "--json", 30 s, standard output only.
QFuture<StatusSnapshot> statusJSON();
// The two JSON commands: no output gives CLIError::emptyOutput, output that is not one document
// of the record's shape CLIError::parseFailed with the reader's description.

// "history" "--json", 30 s; the standard output text as it came.
QFuture<QString> historyJSON();

// "uninstall" "--list", 60 s, standard output only; the apps in the engine's order. No output
// gives CLIError::emptyOutput; output that is not a list of apps fails with the JsonError itself.
QFuture<QList<SoftwareApp>> uninstallList();
// "uninstall" ["--with-data"] "--dry-run" ["--permanent"] names..., 180 s, both streams; the
// text as it came. Names that acceptsAppNames() refuses give CLIError::cancelled, unrun.
// Standard input is "y" and a line feed: current releases ask "Proceed with uninstallation?"
// before they list the plan, also in a dry run, and print "Aborted." on any other answer.
QFuture<QString> uninstallDryRun(const QStringList &names, bool withData, bool permanent);
// uninstallDryRun, reporting the engine it really ran: the removal is approved for that
// executable only.
QFuture<EngineOutput> uninstallDryRunWithEngine(const QStringList &names, bool withData,
                                                bool permanent);

// App names fit for the engine's uninstall command line: at least one; each non-empty, not
// beginning with "-" (it would be read as an option), without line breaks or other control
// characters.
bool acceptsAppNames(const QStringList &names);

// One engine run as it is about to start.
struct Invocation
{
    QString engine;
    QStringList arguments;
    double timeoutSeconds = 0;
    bool stdoutOnly = false;
    bool confirming = false; // through runConfirming: "y" on standard input, escapes removed
    std::optional<QString> stdinText; // otherwise the child's standard input, if any
};

// Tests see every invocation here just before it runs (on the worker thread) and may change
// it, for instance to a shorter limit. An empty function removes the hook.
void setInvocationHookForTesting(std::function<void(Invocation &)> hook);

} // namespace kelvo::MoleCLI
