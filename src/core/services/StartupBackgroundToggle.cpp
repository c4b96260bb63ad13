/*
 * Checks a request to switch a startup item, then carries it out on a worker thread by the route
 * its kind calls for. Login items are handed to the scanner and end there; app background items
 * and launch agents pass their own check first and then share one launchctl job. Failures inside
 * the job reach the caller through the returned future.
 */
#include "core/services/StartupBackgroundToggle.h"

#include "core/Concurrency.h"
#include "core/cli/CLIError.h"
#include "core/cli/CLIExecutor.h"
#include "core/services/BackgroundItemsScanner.h"
#include "core/services/KelvoTool.h"
#include "platform/SystemTools.h"

#include <QtConcurrent/QtConcurrentRun>

namespace kelvo::StartupBackgroundToggle {
namespace {

void switchJob(bool allowed, const QString &label, const StartupToolLimits &limits)
{
    CLIExecutor::runSync(SystemTools::path(QStringLiteral("/bin/launchctl")),
                         {allowed ? QStringLiteral("enable") : QStringLiteral("disable"),
                          KelvoTool::domainTarget() + QLatin1Char('/') + label},
                         std::nullopt, limits.launchctlSwitch);
    // launchd's own records are the only proof that the change took.
    const KelvoTool::Overrides overrides = KelvoTool::overridesSync(limits);
    // A label absent from the overrides counts as unconfirmed for both directions, so enabling
    // also needs an explicit entry.
    if (overrides.isEmpty() || !overrides.contains(label) || overrides.value(label) != allowed) {
        throw CLIError::adminRequired(QStringLiteral(
            "macOS did not confirm the change. Review Login Items in System Settings."));
    }
}

// The item must still be listed exactly as the user saw it.
void requireUnchanged(const StartupItem &item, const StartupToolLimits &limits)
{
    QFuture<QList<StartupItem>> scan = BackgroundItemsScanner::scanStartupApps(limits);
    scan.waitForFinished();
    // The whole item is compared, not just its label, so a change in any compared field refuses
    // the switch. A scan that ends without a result is refused too.
    if (scan.resultCount() == 0 || !scan.result().contains(item)) {
        throw CLIError::cancelled();
    }
}

} // namespace

QFuture<void> setAllowed(bool allowed, const StartupItem &item, const StartupToolLimits &limits)
{
    // The job dereferences both optionals without another check, so this test must stay ahead of
    // it.
    if (!item.editable() || item.allowed == allowed || !item.bundleID || !item.path) {
        return QtFuture::makeExceptionalFuture(CLIError::cancelled());
    }
    using Kind = StartupItem::Kind;
    // The item and limits are captured by value because the caller's references may be gone when
    // the job runs.
    return QtConcurrent::run(pools::userInitiated(), [allowed, item, limits] {
        const QString &label = *item.bundleID;
        switch (item.kind) {
        case Kind::Login:
            BackgroundItemsScanner::changeLogin(allowed, item);
            return;
        case Kind::BackgroundApp:
            if (!KelvoTool::acceptsLabel(label)) {
                throw CLIError::cancelled();
            }
            requireUnchanged(item, limits);
            break;
        case Kind::LaunchAgent:
            if (!BackgroundItemsScanner::validUserAgent(*item.path, label)) {
                throw CLIError::cancelled();
            }
            break;
        case Kind::Helper:
        case Kind::Managed:
            throw CLIError::cancelled();
        }
        switchJob(allowed, label, limits);
    });
}

} // namespace kelvo::StartupBackgroundToggle
