#include "platform/Workspace.h"

#include <QDesktopServices>

namespace kelvo {
namespace {

class DesktopWorkspace final : public Workspace
{
public:
    bool openUrl(const QUrl &url) override { return QDesktopServices::openUrl(url); }
};

Workspace *& override()
{
    static Workspace *workspace = nullptr;
    return workspace;
}

} // namespace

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
