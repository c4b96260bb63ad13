#pragma once

#include "core/cli/CLIExecutor.h"
#include "core/models/AppUpdateItem.h"

#include <QFuture>
#include <QList>
#include <QString>

#include <optional>

namespace kelvo {

// The update checker behind the Apps screen's updates pane.
//
// Homebrew: where `brew` is and the environment every Homebrew run of the app uses, and the
// outdated check that turns "brew outdated --json=v2" into update records.
class UpdateChecker
{
public:
    static constexpr double kOutdatedTimeoutSeconds = 120;

    // The first of "/opt/homebrew/bin/brew" and "/usr/local/bin/brew" (through the system-tool
    // table) that is an executable file; looked up anew on every call.
    static std::optional<QString> brew();

    // "PATH" and the three Homebrew switches laid over the app's environment for every run.
    static const CLIExecutor::Environment &environment();

    // Runs `brew outdated --json=v2` (120 s, standard output only) and parses the report.
    // Fails with CLIError::emptyOutput at once, running nothing, when there is no `brew`; the
    // runner's failures (a non-zero exit, the time-out, a launch error) and the parser's pass
    // through. Off the GUI thread. (Tests pass a shorter limit.)
    static QFuture<QList<AppUpdateItem>> available(double timeoutSeconds = kOutdatedTimeoutSeconds);

    // The report's casks, then its formulae, each in report order, the first of two equal ids
    // kept. Any bad entry refuses the whole report with CLIError::emptyOutput; a text that is
    // not JSON at all fails with JsonError.
    static QList<AppUpdateItem> parse(const QString &report);
};

} // namespace kelvo
