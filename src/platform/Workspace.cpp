/*
 * Provides the shared object for opening links: the desktop's own implementation, unless a
 * replacement is set through setSharedForTesting().
 */
#include "platform/Workspace.h"

#include "platform/RunningApplication.h"
#include "platform/SystemError.h"

#include <QDesktopServices>

namespace kelvo {
namespace {

class DesktopWorkspace final : public Workspace
{
public:
    bool openUrl(const QUrl &url) override { return QDesktopServices::openUrl(url); }
};

// Returned by reference so that shared() reads and setSharedForTesting() writes the same pointer.
// The replacement is not owned and must outlive its use.
Workspace *& override()
{
    static Workspace *workspace = nullptr;
    return workspace;
}

} // namespace

std::shared_ptr<RunningApplication> Workspace::openApplication(const QString &bundlePath)
{
    throw SystemError(
        QStringLiteral("Cannot open %1 as a new instance: apps are not bundles on this system.")
            .arg(bundlePath));
}

Workspace &Workspace::shared()
{
    static DesktopWorkspace desktop;
    Workspace *replacement = override();
    return replacement ? *replacement : desktop;
}

void Workspace::setSharedForTesting(Workspace *workspace)
{
    override() = workspace;
}

} // namespace kelvo
