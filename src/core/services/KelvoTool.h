#pragma once

#include "core/services/StartupToolLimits.h"

#include <QFuture>
#include <QMap>
#include <QSet>
#include <QString>

namespace kelvo::KelvoTool {

// Label → whether launchd may run the job (true: enabled).
using Overrides = QMap<QString, bool>;

// A label Kelvo may hand to launchctl: not the system's own ("com.apple."), and over its whole
// length a letter or digit followed by one or more letters, digits, "_", "." or "-".
bool acceptsLabel(const QString &label);

// "gui/" and the real user id: the user's launchd domain.
QString domainTarget();

// launchctl "print-disabled" on the user's domain, standard output only, through the runner
// on the userInitiated pool. Runner failures reach the caller unchanged (LaunchError,
// CLIError::timedOut, CLIError::nonZeroExit); output without a single override line is an
// empty map, not a failure.
QFuture<Overrides> overrides(const StartupToolLimits &limits = {});
// The same run on the calling thread, which it blocks.
Overrides overridesSync(const StartupToolLimits &limits = {});

// The `"label" => enabled` lines of any section. "enabled" and "false" mean enabled,
// "disabled" and "true" disabled (the tool's own mix of words); other values and lines with
// more or less than one "=>" are skipped; a later line for a label wins.
Overrides parseOverrides(const QString &output);

// The labels of the jobs loaded in the user's domain (launchctl "print"), on the calling
// thread. Never fails: a failed run gives no labels.
QSet<QString> loadedLabelsSync(const StartupToolLimits &limits = {});

// The three-field lines (pid or "-", last status, label) of the first "services = {" block,
// up to its first "}".
QSet<QString> parseLoadedLabels(const QString &output);

} // namespace kelvo::KelvoTool
