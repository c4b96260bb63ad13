#pragma once

// The interactive app removal: the one engine command that does not go through CLIExecutor,
// because the engine asks for a keypress on its terminal before it removes anything.

#include <QFuture>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

namespace kelvo::MoleCLI {

// True when the live run is about to remove exactly what the reviewed dry run listed: the two
// "Files to be removed:" blocks agree line for line (indentation, blank lines and line endings
// aside) and the live text ends at the engine's prompt for `count` apps. Both texts come
// without terminal escape sequences.
// The preview's plan is its "Files to be removed:" block up to the first of: a line containing
// "Dry run complete" in any letter case, a line of "=" only, or the prompt line that current
// releases print in a dry run too.
bool matchesPlan(const QString &preview, const QString &live, int count);

// True when the live text lists, after "Matched N app(s):" (N the number of names), exactly N
// numbered rows ("1. TestApp  8.4MB  |  Last: 2w ago") whose names are `names`, in any order.
// Current releases print this list before they ask "Proceed with uninstallation? [y/N]".
bool matchesAppList(const QString &live, const QStringList &names);

// The session's limits. The defaults are the product's; tests shorten them.
struct UninstallLimits
{
    std::chrono::milliseconds session{600'000}; // counted from the engine's launch
    std::chrono::milliseconds poll{120};        // one wait for output
    qsizetype outputCap = 3'999'999;            // more than this fails the session
    qsizetype promptTail = 1024;                // bytes examined for prompts
    qsizetype failureTail = 400;                // bytes reported when the engine fails
    int exitWaitPasses = 100;
    std::chrono::milliseconds exitWaitStep{20};
};

// Asks the user whether to go ahead; called on the GUI thread while the engine waits at its
// prompt. It may show a modal dialog. The session lets go of it on the GUI thread too, so it may
// hold the screen's view model.
using ConfirmRemoval = std::function<bool()>;

// Removes `names` with the engine at `engine`, the path that produced `preview` (the reviewed
// dry run, escape sequences removed). The engine gets a pseudo-terminal as standard input and
// one pipe for its output; at its prompt the live plan is checked against the preview, the
// engine is looked up again (another one, or none, is answered with Escape without asking),
// then `confirm` is asked and the prompt answered with Enter or Escape.
// Current releases first ask "Proceed with uninstallation? [y/N]" after listing the apps they
// matched: that one question is answered "y" when the list is exactly `names` and no plan came
// yet; any other question, a second one or another list is answered "n", and the session
// fails as a changed plan. A password prompt (the engine's or sudo's) ends it at once.
// Resolves to true when confirmed and the engine exited 0, to false when the user declined;
// fails with CLIError otherwise, with LaunchError when the engine cannot be started and
// EngineSessionError when the terminal or the output pipe fails.
// The future must be waited for with the event loop running: `confirm` needs the GUI thread.
QFuture<bool> uninstall(const QString &engine, const QStringList &names, bool withData,
                        bool permanent, const QString &preview, ConfirmRemoval confirm,
                        const UninstallLimits &limits = {});

} // namespace kelvo::MoleCLI
