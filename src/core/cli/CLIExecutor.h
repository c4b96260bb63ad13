#pragma once

#include <QFuture>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace kelvo {

// The one runner for child processes: the engine and every system tool go through it.
// The executable is an absolute path and every argument is passed as it is: no shell, no
// search path. Each run is independent; nothing is kept between runs.
//
// Failures: LaunchError when the child cannot be started; CLIError::timedOut when the limit
// runs out (the child gets SIGTERM, and after a 2 s grace its whole process group is killed)
// or when an output stream stays open more than 5 s after the child ended (the group is
// killed then too, so nothing of the run goes on acting);
// CLIError::nonZeroExit with standard output followed by standard error otherwise.
namespace CLIExecutor {

// Entries put over the app's own environment, replacing those of the same name.
using Environment = QMap<QString, QString>;

// Blocks the calling thread for the whole run. With stdoutOnly false the result is standard
// output directly followed by standard error; with it true, standard output alone.
// stdinText, when given, is the child's whole standard input (a pipe at end-of-file after it);
// without it the child reads the null device. Output that is not UTF-8 is repaired (U+FFFD).
QString runSync(const QString &executable, const QStringList &arguments,
                const std::optional<Environment> &environment, double timeoutSeconds,
                const std::optional<QString> &stdinText = std::nullopt, bool stdoutOnly = false);

// runSync on the userInitiated pool; its result or error arrive through the future.
QFuture<QString> run(const QString &executable, const QStringList &arguments,
                     const std::optional<Environment> &environment, double timeoutSeconds,
                     const std::optional<QString> &stdinText = std::nullopt,
                     bool stdoutOnly = false);

// run with "y" and a line feed on standard input and both streams joined; terminal escape
// sequences are removed from the result (the display rewrites are the caller's matter).
QFuture<QString> runConfirming(const QString &executable, const QStringList &arguments,
                               const std::optional<Environment> &environment,
                               double timeoutSeconds);

} // namespace CLIExecutor
} // namespace kelvo
